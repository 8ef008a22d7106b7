#pragma once
// Builds an ISO 9660 image, with Joliet names for Windows readers, from folders and files:
// either a folder tree of the machine (AddTree), or entries one by one with their data
// sources (AddDirectory, AddFile) for a caller that walks its own tree.
//
//   win::burn::ImageBuilder l_builder;
//   l_builder.SetVolumeName(L"BACKUP");
//   l_builder.SetSizeLimit(l_media.FreeBytes());      // optional: refuse what will not fit
//   if (DWORD l_dw = l_builder.AddTree(L"", L"C:\\Temp\\CD", false)) ... ErrorPath() names it
//   std::shared_ptr<win::burn::ImageStream> l_pImage;
//   if (DWORD l_dw = l_builder.Build(l_pImage)) ...
//   win::burn::WriteImage(L'F', *l_pImage, ...);     // see DiscWriter.h
//
// Paths inside the image are "\"-separated and relative to its root ("" is the root,
// "Data\Sub" a folder made before). Names keep their case and any character of the Basic
// Multilingual Plane (Joliet). A name the disc cannot hold exactly fails the call that adds it,
// before anything is written, naming the entry (ErrorPath) and why (ErrorText): one of more
// than 103 characters (ERROR_FILENAME_EXCED_RANGE), one with "*", "/", ":", ";", "?", "\",
// a control character or a character beyond U+FFFF (ERROR_INVALID_NAME), and one that another
// name of its folder equals without regard to case (ERROR_ALREADY_EXISTS). All calls return a
// Win32 code; the builder serves one image.

#include "win/burn/DataSource.h"
#include "win/burn/ImageStream.h"
#include "win/core/Types.h"

#include <memory>
#include <string>
#include <unordered_map>

struct Iso_Image;
struct Iso_Dir;

namespace win::burn {

class ImageBuilder {
public:
    ImageBuilder();
    ~ImageBuilder();
    ImageBuilder(const ImageBuilder&) = delete;
    ImageBuilder& operator=(const ImageBuilder&) = delete;

    void SetVolumeName(const std::wstring& p_strName);
    // Joliet is on by default; Rock Ridge (POSIX names and modes) off, as Windows writes discs.
    void SetFileSystems(bool p_bJoliet, bool p_bRockRidge);
    // At most this many bytes of image (0: no limit): an entry past it fails with
    // ERROR_DISK_FULL, naming the entry.
    void SetSizeLimit(ULONGLONG p_nBytes) { m_nSizeLimit = p_nBytes; }

    DWORD AddDirectory(const std::wstring& p_strImagePath, const FILETIME* p_pTime = nullptr);
    DWORD AddFile(const std::wstring& p_strImagePath, std::shared_ptr<DataSource> p_pData,
                  const FILETIME& p_time);
    // Adds the machine's folder p_strFolder (a Windows path) with everything below it into
    // the image folder p_strImageDir, under its own name with p_bIncludeBase. Every file is
    // opened once to check that it can be read: one that cannot fails the call.
    DWORD AddTree(const std::wstring& p_strImageDir, const std::wstring& p_strFolder,
                  bool p_bIncludeBase);

    // What the last failure concerns: the path of the file or folder, and the reason.
    const std::wstring& ErrorPath() const { return m_strErrorPath; }
    const std::wstring& ErrorText() const { return m_strErrorText; }
    // The bytes the entries added so far take on a disc (file data in whole sectors plus
    // the file system's own), an estimate until Build.
    ULONGLONG EstimatedBytes() const;
    ULONGLONG FileCount() const { return m_nFiles; }

    // Lays the image out; its exact size is then the stream's Size.
    DWORD Build(std::shared_ptr<ImageStream>& p_pImage);

private:
    DWORD Fail(DWORD p_dwError, const std::wstring& p_strPath, const std::wstring& p_strText);
    DWORD FindDir(const std::wstring& p_strImagePath, Iso_Dir*& p_pDir);
    DWORD SplitParent(const std::wstring& p_strImagePath, Iso_Dir*& p_pParent,
                      std::string& p_strName);
    DWORD AddTreeInto(Iso_Dir* p_pDir, const std::wstring& p_strFolder);
    // Whether the folder can take the name exactly as it is (p_strPath is what a failure
    // names), and the note of a name the folder took.
    DWORD CheckName(Iso_Dir* p_pDir, const std::wstring& p_strName, const std::wstring& p_strPath);
    void RememberName(Iso_Dir* p_pDir, const std::wstring& p_strName);
    DWORD Reserve(ULONGLONG p_nBytes, const std::wstring& p_strPath);

    Iso_Image* m_pImage = nullptr;
    std::shared_ptr<ImageFailure> m_pFailure;
    bool m_bJoliet = true;
    bool m_bRockRidge = false;
    ULONGLONG m_nSizeLimit = 0;
    ULONGLONG m_nDataBytes = 0;
    ULONGLONG m_nFiles = 0;
    ULONGLONG m_nDirs = 0;
    std::wstring m_strErrorPath;
    std::wstring m_strErrorText;
    // The names each folder of the image holds, by their upper-case form.
    std::unordered_map<const Iso_Dir*, std::unordered_map<std::wstring, std::wstring>> m_names;
};

} // namespace win::burn
