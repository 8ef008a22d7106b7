#pragma once
// The base of the copy library's objects: the copy options they share.

namespace qvfile {

class GFileOperationClass {
public:
    // How a copy treats what it finds at the target. The bits add up; where two conflict,
    // NoOverwrite wins over UpdateOnly, and UpdateOnly over Overwrite.
    enum CopyOptions : unsigned {
        // An existing target file is left as it is (the profile's NOV entries).
        NoOverwrite = 0x01,
        // An existing target file is replaced only when the source is newer.
        UpdateOnly = 0x02,
        // An existing target file is replaced, a read-only one too. Without any of the three
        // bits an existing target file fails that file with ERROR_FILE_EXISTS.
        Overwrite = 0x04,
        // A missing target folder is made with all its parents; without it a missing target
        // folder fails the copy with ERROR_PATH_NOT_FOUND. Folders inside a copied tree are
        // always made.
        CreateTarget = 0x10,
        // A file that cannot be copied is logged and skipped, the rest is copied, and the
        // object ends with an error naming how many failed; without it the copy stops at the
        // first failure. A lost FTP server ends the copy either way.
        ContinueOnError = 0x20,
        // What a new object does: what the backup job asks for its normal entries.
        DefaultOptions = Overwrite | CreateTarget | ContinueOnError,
    };

    GFileOperationClass() = default;
    GFileOperationClass(const GFileOperationClass&) = delete;
    GFileOperationClass& operator=(const GFileOperationClass&) = delete;
    virtual ~GFileOperationClass() = default;
};

} // namespace qvfile
