#include "win/registry/HiveFile.h"

#include "win/core/Errors.h"
#include "win/security/SecurityDescriptor.h"
#include "win/text/Encoding.h"

#include <array>
#include <cstring>
#include <set>

namespace win::registry {

namespace {

const char kMagic[8] = {'Q', 'V', 'H', 'I', 'V', 'E', '\x1a', '\0'};
constexpr std::uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
// Windows' limits of key and value names: a file beyond them was not written by RegSaveKey.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

std::uint32_t Crc32(const std::string& p_bytes) {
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

class Writer {
public:
    void U32(std::uint32_t p_n) { Raw(&p_n, 4); }
    void U64(std::uint64_t p_n) { Raw(&p_n, 8); }
    void Bin(const std::string& p_bytes) {
        U32(static_cast<std::uint32_t>(p_bytes.size()));
        m_out += p_bytes;
    }
    void Str(const std::wstring& p_str) { Bin(text::WideToUtf8(p_str)); }
    void Raw(const void* p_p, size_t p_n) { m_out.append(static_cast<const char*>(p_p), p_n); }
    std::string& Out() { return m_out; }

private:
    std::string m_out;
};

class Reader {
public:
    Reader(const std::string& p_bytes, size_t p_nAt) : m_bytes(p_bytes), m_nAt(p_nAt) {}
    bool U32(std::uint32_t& p_n) { return Raw(&p_n, 4); }
    bool U64(std::uint64_t& p_n) { return Raw(&p_n, 8); }
    bool Bin(std::string& p_out) {
        std::uint32_t l_n = 0;
        if (!U32(l_n) || l_n > m_bytes.size() - m_nAt) return false;
        p_out.assign(m_bytes, m_nAt, l_n);
        m_nAt += l_n;
        return true;
    }
    bool Str(std::wstring& p_out) {
        std::string l_utf8;
        if (!Bin(l_utf8)) return false;
        p_out = text::Utf8ToWide(l_utf8);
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
};

bool ReadKey(Reader& p_in, HiveKey& p_key) {
    std::uint64_t l_nWritten = 0;
    std::uint32_t l_nValues = 0;
    if (!p_in.U32(p_key.nParent) || !p_in.Str(p_key.strName) || !p_in.Str(p_key.strClass) ||
        !p_in.U64(l_nWritten) || !p_in.Bin(p_key.security) || !p_in.U32(l_nValues))
        return false;
    p_key.nWritten = static_cast<std::int64_t>(l_nWritten);
    std::set<std::wstring> l_names;
    for (std::uint32_t l_i = 0; l_i < l_nValues; ++l_i) {
        HiveValue l_value;
        if (!p_in.Str(l_value.strName) || !p_in.U32(l_value.dwType) || !p_in.Bin(l_value.data))
            return false;
        if (l_value.strName.size() > kMaxValueName ||
            !l_names.insert(text::ToUpper(l_value.strName)).second)
            return false;
        p_key.values.push_back(std::move(l_value));
    }
    return true;
}

} // namespace

std::string EncodeHive(const HiveImage& p_image) {
    Writer l_body;
    for (const auto& l_key : p_image.keys) {
        l_body.U32(l_key.nParent);
        l_body.Str(l_key.strName);
        l_body.Str(l_key.strClass);
        l_body.U64(static_cast<std::uint64_t>(l_key.nWritten));
        l_body.Bin(l_key.security);
        l_body.U32(static_cast<std::uint32_t>(l_key.values.size()));
        for (const auto& l_value : l_key.values) {
            l_body.Str(l_value.strName);
            l_body.U32(l_value.dwType);
            l_body.Bin(l_value.data);
        }
    }
    Writer l_file;
    l_file.Raw(kMagic, sizeof kMagic);
    l_file.U32(kVersion);
    l_file.U32(static_cast<std::uint32_t>(p_image.keys.size()));
    l_file.U64(l_body.Out().size());
    l_file.U32(Crc32(l_body.Out()));
    l_file.U32(0);
    return l_file.Out() + l_body.Out();
}

DWORD DecodeHive(const std::string& p_bytes, HiveImage& p_image) {
    p_image.keys.clear();
    if (p_bytes.size() < kHeaderSize || std::memcmp(p_bytes.data(), kMagic, sizeof kMagic) != 0)
        return ERROR_REGISTRY_CORRUPT;
    Reader l_header(p_bytes, sizeof kMagic);
    std::uint32_t l_nVersion = 0, l_nKeys = 0, l_nCrc = 0, l_nReserved = 0;
    std::uint64_t l_nBody = 0;
    l_header.U32(l_nVersion);
    l_header.U32(l_nKeys);
    l_header.U64(l_nBody);
    l_header.U32(l_nCrc);
    l_header.U32(l_nReserved);
    if (l_nVersion != kVersion || l_nKeys == 0 || l_nBody != p_bytes.size() - kHeaderSize ||
        Crc32(p_bytes.substr(kHeaderSize)) != l_nCrc)
        return ERROR_REGISTRY_CORRUPT;

    Reader l_in(p_bytes, kHeaderSize);
    HiveImage l_image;
    std::set<std::pair<std::uint32_t, std::wstring>> l_names;
    for (std::uint32_t l_i = 0; l_i < l_nKeys; ++l_i) {
        HiveKey l_key;
        if (!ReadKey(l_in, l_key)) return ERROR_REGISTRY_CORRUPT;
        const bool l_bFirst = l_i == 0;
        if (l_bFirst != (l_key.nParent == kNoParent)) return ERROR_REGISTRY_CORRUPT;
        if (!l_bFirst) {
            if (l_key.nParent >= l_i || l_key.strName.empty() ||
                l_key.strName.size() > kMaxKeyName ||
                l_key.strName.find(L'\\') != std::wstring::npos ||
                !l_names.emplace(l_key.nParent, text::ToUpper(l_key.strName)).second)
                return ERROR_REGISTRY_CORRUPT;
        }
        security::DescriptorParts l_parts;
        if (!security::ParseDescriptor(l_key.security, l_parts)) return ERROR_REGISTRY_CORRUPT;
        l_image.keys.push_back(std::move(l_key));
    }
    if (!l_in.AtEnd()) return ERROR_REGISTRY_CORRUPT;
    p_image = std::move(l_image);
    return ERROR_SUCCESS;
}

} // namespace win::registry
