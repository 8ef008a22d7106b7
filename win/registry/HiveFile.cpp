/*
 * Turns a HiveImage into a single byte string and back. The string is a header with size and
 * checksum, then the keys in image order, each followed by its values and naming its parent by
 * index. EncodeHive and WriteValue write through Writer what DecodeHive, ReadKey and ReadValue
 * take back through Reader, so field order must change on both sides together. Names and clean
 * string data travel as UTF-16LE, which keeps the file independent of the size of wchar_t. Files
 * of kUtf8Version can still be read, but new ones are written as kVersion.
 */
#include "win/registry/HiveFile.h"

#include "win/core/Errors.h"
#include "win/registry/RegTypes.h"
#include "win/security/SecurityDescriptor.h"
#include "win/text/Encoding.h"

#include <array>
#include <cstring>
#include <set>

namespace win::registry {

namespace {

const char kMagic[8] = {'Q', 'V', 'H', 'I', 'V', 'E', '\x1a', '\0'};
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kUtf8Version = 1;
constexpr std::uint32_t kFormBytes = 0;
constexpr std::uint32_t kFormText = 1;
// 8 bytes of magic, 4 version, 4 key count, 8 body size, 4 checksum and 4 reserved.
constexpr size_t kHeaderSize = 32;
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
// Windows' limits of key and value names: a file beyond them was not written by RegSaveKey.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

class Writer {
public:
    void U32(std::uint32_t p_n) { Raw(&p_n, 4); }
    void U64(std::uint64_t p_n) { Raw(&p_n, 8); }
    void Bin(const std::string& p_bytes) {
        U32(static_cast<std::uint32_t>(p_bytes.size()));
        m_out += p_bytes;
    }
    void Str(const std::wstring& p_str) { Bin(text::WideToUtf16Le(p_str)); }
    void Raw(const void* p_p, size_t p_n) { m_out.append(static_cast<const char*>(p_p), p_n); }
    std::string& Out() { return m_out; }

private:
    std::string m_out;
};

// Reads fields in turn from bytes it only refers to, so the string must outlive it. The start may
// not lie beyond the end of the string. After a failed read the position may already be past a
// length field, so callers give up instead of trying again.
class Reader {
public:
    Reader(const std::string& p_bytes, size_t p_nAt, std::uint32_t p_nVersion = kVersion)
        : m_bytes(p_bytes), m_nAt(p_nAt), m_nVersion(p_nVersion) {}
    std::uint32_t Version() const { return m_nVersion; }
    bool U32(std::uint32_t& p_n) { return Raw(&p_n, 4); }
    bool U64(std::uint64_t& p_n) { return Raw(&p_n, 8); }
    bool Bin(std::string& p_out) {
        std::uint32_t l_n = 0;
        // Compares with the bytes left instead of adding to m_nAt: the position never passes the
        // size, so the subtraction cannot wrap, whereas a sum with a huge length might.
        if (!U32(l_n) || l_n > m_bytes.size() - m_nAt) return false;
        p_out.assign(m_bytes, m_nAt, l_n);
        m_nAt += l_n;
        return true;
    }
    bool Str(std::wstring& p_out) {
        std::string l_bytes;
        if (!Bin(l_bytes)) return false;
        if (m_nVersion == kUtf8Version) {
            p_out = text::Utf8ToWide(l_bytes);
            return true;
        }
        if (l_bytes.size() % 2) return false;
        p_out = text::Utf16LeToWide(l_bytes);
        return true;
    }
    bool Raw(void* p_p, size_t p_n) {
        if (p_n > m_bytes.size() - m_nAt) return false;
        std::memcpy(p_p, m_bytes.data() + m_nAt, p_n);
        m_nAt += p_n;
        return true;
    }
    bool AtEnd() const { return m_nAt == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_nAt;
    std::uint32_t m_nVersion;
};

bool IsStringType(DWORD p_dwType) {
    return p_dwType == REG_SZ || p_dwType == REG_EXPAND_SZ || p_dwType == REG_LINK ||
           p_dwType == REG_MULTI_SZ;
}

// The program's string data as text, when it is whole characters that UTF-16 carries and that
// come back the same: with a 4-byte wchar_t no surrogate and nothing above U+10FFFF.
bool DataAsText(const std::string& p_data, std::wstring& p_strText) {
    // Data cut inside a character, such as 7 bytes with a 4-byte wchar_t, cannot be text;
    // WriteValue then stores the bytes as they are.
    if (p_data.size() % sizeof(wchar_t)) return false;
    p_strText.resize(p_data.size() / sizeof(wchar_t));
    if (!p_data.empty()) std::memcpy(&p_strText[0], p_data.data(), p_data.size());
    if (sizeof(wchar_t) > 2)
        for (wchar_t l_ch : p_strText) {
            const auto l_c = static_cast<std::uint32_t>(l_ch);
            if ((l_c >= 0xD800 && l_c <= 0xDFFF) || l_c > 0x10FFFF) return false;
        }
    return true;
}

// A name the registry keeps as it is: an unpaired surrogate has no form in its store (nor in a
// file RegSaveKey wrote), and would come back as another name.
bool IsWholeText(const std::wstring& p_str) {
    for (wchar_t l_ch : p_str) {
        const auto l_c = static_cast<std::uint32_t>(l_ch);
        if ((l_c >= 0xD800 && l_c <= 0xDFFF) || l_c > 0x10FFFF) return false;
    }
    return true;
}

// Undoes the copy in DataAsText: three characters become 12 bytes with a 4-byte wchar_t and 6 with
// a 2-byte one.
std::string TextAsData(const std::wstring& p_strText) {
    return std::string(reinterpret_cast<const char*>(p_strText.data()),
                       p_strText.size() * sizeof(wchar_t));
}

// The form field tells ReadValue whether to convert back. A REG_SZ of "AB" and its NUL, 12 bytes
// with a 4-byte wchar_t, is stored as 6 bytes of text; string data that is not whole text is kept
// byte for byte.
void WriteValue(Writer& p_out, const HiveValue& p_value) {
    p_out.Str(p_value.strName);
    p_out.U32(p_value.dwType);
    std::wstring l_strText;
    if (IsStringType(p_value.dwType) && DataAsText(p_value.data, l_strText)) {
        p_out.U32(kFormText);
        p_out.Bin(text::WideToUtf16Le(l_strText));
    } else {
        p_out.U32(kFormBytes);
        p_out.Bin(p_value.data);
    }
}

bool ReadValue(Reader& p_in, HiveValue& p_value) {
    if (!p_in.Str(p_value.strName) || !p_in.U32(p_value.dwType)) return false;
    std::uint32_t l_nForm = kFormBytes;
    // The older version has no form field, so its data is taken as raw bytes, whatever the type.
    if (p_in.Version() != kUtf8Version && !p_in.U32(l_nForm)) return false;
    if (!p_in.Bin(p_value.data)) return false;
    if (l_nForm == kFormBytes) return true;
    // WriteValue uses the text form for string types only, and UTF-16 has an even number of bytes;
    // anything else counts as damage.
    if (l_nForm != kFormText || !IsStringType(p_value.dwType) || p_value.data.size() % 2)
        return false;
    p_value.data = TextAsData(text::Utf16LeToWide(p_value.data));
    return true;
}

bool ReadKey(Reader& p_in, HiveKey& p_key) {
    std::uint64_t l_nWritten = 0;
    std::uint32_t l_nValues = 0;
    // The reads run from left to right in the order EncodeHive writes the fields, and the first
    // failure stops the chain. The name checks come last because they need the strings read.
    if (!p_in.U32(p_key.nParent) || !p_in.Str(p_key.strName) || !p_in.Str(p_key.strClass) ||
        !p_in.U64(l_nWritten) || !p_in.Bin(p_key.security) || !p_in.U32(l_nValues) ||
        !IsWholeText(p_key.strName) || !IsWholeText(p_key.strClass))
        return false;
    p_key.nWritten = static_cast<std::int64_t>(l_nWritten);
    std::set<std::wstring> l_names;
    // A count larger than the data can hold ends at the first failed read; no memory is set aside
    // from the count beforehand.
    for (std::uint32_t l_i = 0; l_i < l_nValues; ++l_i) {
        HiveValue l_value;
        if (!ReadValue(p_in, l_value)) return false;
        // Names are compared in upper case, so "Path" and "PATH" in one key are duplicates. An
        // empty name passes, but only once.
        if (l_value.strName.size() > kMaxValueName || !IsWholeText(l_value.strName) ||
            !l_names.insert(text::ToUpper(l_value.strName)).second)
            return false;
        p_key.values.push_back(std::move(l_value));
    }
    return true;
}

} // namespace

// The common CRC-32 in its reflected form, taken a byte at a time through a table built on the
// first call. Empty input gives 0.
std::uint32_t HiveChecksum(const std::string& p_bytes) {
    static const std::array<std::uint32_t, 256> s_table = [] {
        std::array<std::uint32_t, 256> l_table{};
        for (std::uint32_t l_n = 0; l_n < 256; ++l_n) {
            std::uint32_t l_c = l_n;
            for (int l_k = 0; l_k < 8; ++l_k) l_c = (l_c & 1) ? 0xEDB88320u ^ (l_c >> 1) : l_c >> 1;
            l_table[l_n] = l_c;
        }
        return l_table;
    }();
    std::uint32_t l_crc = 0xFFFFFFFFu;
    for (unsigned char l_b : p_bytes) l_crc = s_table[(l_crc ^ l_b) & 0xFF] ^ (l_crc >> 8);
    return l_crc ^ 0xFFFFFFFFu;
}

// Encodes the body first, because the header carries its size and checksum. The image must list
// each parent before its children and begin with the one key whose parent is kNoParent, or
// DecodeHive will refuse the result.
std::string EncodeHive(const HiveImage& p_image) {
    Writer l_body;
    for (const auto& l_key : p_image.keys) {
        l_body.U32(l_key.nParent);
        l_body.Str(l_key.strName);
        l_body.Str(l_key.strClass);
        l_body.U64(static_cast<std::uint64_t>(l_key.nWritten));
        l_body.Bin(l_key.security);
        l_body.U32(static_cast<std::uint32_t>(l_key.values.size()));
        for (const auto& l_value : l_key.values) WriteValue(l_body, l_value);
    }
    Writer l_file;
    l_file.Raw(kMagic, sizeof kMagic);
    l_file.U32(kVersion);
    l_file.U32(static_cast<std::uint32_t>(p_image.keys.size()));
    l_file.U64(l_body.Out().size());
    l_file.U32(HiveChecksum(l_body.Out()));
    l_file.U32(0);
    return l_file.Out() + l_body.Out();
}

// Empties p_image at once and fills it only after the last check, so a failure leaves no keys
// instead of some of them.
DWORD DecodeHive(const std::string& p_bytes, HiveImage& p_image) {
    p_image.keys.clear();
    if (p_bytes.size() < kHeaderSize || std::memcmp(p_bytes.data(), kMagic, sizeof kMagic) != 0)
        return ERROR_REGISTRY_CORRUPT;
    Reader l_header(p_bytes, sizeof kMagic);
    std::uint32_t l_nVersion = 0, l_nKeys = 0, l_nCrc = 0, l_nReserved = 0;
    std::uint64_t l_nBody = 0;
    // These results can go unchecked: the size test above leaves 24 bytes after the magic, just
    // what the five fields take.
    l_header.U32(l_nVersion);
    l_header.U32(l_nKeys);
    l_header.U64(l_nBody);
    l_header.U32(l_nCrc);
    l_header.U32(l_nReserved);
    // The size must match exactly, so a file cut short or with bytes added fails before its
    // checksum is worked out.
    if ((l_nVersion != kVersion && l_nVersion != kUtf8Version) || l_nKeys == 0 ||
        l_nBody != p_bytes.size() - kHeaderSize ||
        HiveChecksum(p_bytes.substr(kHeaderSize)) != l_nCrc)
        return ERROR_REGISTRY_CORRUPT;

    Reader l_in(p_bytes, kHeaderSize, l_nVersion);
    HiveImage l_image;
    std::set<std::pair<std::uint32_t, std::wstring>> l_names;
    for (std::uint32_t l_i = 0; l_i < l_nKeys; ++l_i) {
        HiveKey l_key;
        if (!ReadKey(l_in, l_key)) return ERROR_REGISTRY_CORRUPT;
        const bool l_bFirst = l_i == 0;
        // The key at index 0 must have no parent and every later key must name one, which leaves
        // exactly one root.
        if (l_bFirst != (l_key.nParent == kNoParent)) return ERROR_REGISTRY_CORRUPT;
        if (!l_bFirst) {
            // A parent index below the key's own rules out cycles and lets a reader of the image
            // make keys in order. Siblings must differ without regard to case: a second (0,
            // "SOFTWARE") is refused, while (1, "SOFTWARE") is another key.
            if (l_key.nParent >= l_i || l_key.strName.empty() ||
                l_key.strName.size() > kMaxKeyName ||
                l_key.strName.find(L'\\') != std::wstring::npos ||
                !l_names.emplace(l_key.nParent, text::ToUpper(l_key.strName)).second)
                return ERROR_REGISTRY_CORRUPT;
        }
        // Parsed only as a check; the parts are dropped and the key keeps its descriptor's bytes.
        security::DescriptorParts l_parts;
        if (!security::ParseDescriptor(l_key.security, l_parts)) return ERROR_REGISTRY_CORRUPT;
        l_image.keys.push_back(std::move(l_key));
    }
    // Bytes left after the last key mean that the key count and the body disagree, even though
    // size and checksum matched.
    if (!l_in.AtEnd()) return ERROR_REGISTRY_CORRUPT;
    p_image = std::move(l_image);
    return ERROR_SUCCESS;
}

} // namespace win::registry
