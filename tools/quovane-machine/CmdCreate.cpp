// create DIR [--template NAME]: a new machine root, copied from a template of the repository.

#include "tools/quovane-machine/Commands.h"

#include "win/Windows.h"
#include "win/dao/DaoDatabase.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace qvmachine {

namespace {

// Makes a new machine root from a template folder. The work starts on host paths: Create finds the
// template, copies it into a new or empty folder, and MakeDatabases turns the copied SQL scripts
// into databases. After that the machine is attached, because the remaining folders come from its
// own drives and Windows paths. A wrong command line gives exit code 2, a failed step 1. A
// non-empty QUOVANE_TEMPLATES takes the place of the built-in template folder.
std::filesystem::path TemplateDir(const std::string& p_strName) {
    const char* l_psz = std::getenv("QUOVANE_TEMPLATES");
    std::filesystem::path l_base = l_psz && *l_psz ? l_psz : QUOVANE_TEMPLATE_DIR;
    return l_base / p_strName;
}

// Templates keep recipe databases as SQL text, which Git stores and shows well: every
// "NAME.sql" of the new root becomes the database NAME. False, with the problem printed, when
// one cannot be made.
bool MakeDatabases(const std::filesystem::path& p_root) {
    namespace fs = std::filesystem;
    // The scripts are gathered first and handled after the walk, since making and removing files
    // under a running directory iterator could change what it still visits.
    std::vector<fs::path> l_scripts;
    std::error_code l_ec;
    for (fs::recursive_directory_iterator l_it(p_root, l_ec), l_end; !l_ec && l_it != l_end;
         l_it.increment(l_ec)) {
        std::string l_strExtension = l_it->path().extension().string();
        for (char& l_c : l_strExtension) l_c = static_cast<char>(std::tolower(l_c));
        // The comparison uses a lowercased copy of the extension, so "A.SQL" counts as a script
        // too, while the path itself keeps its case.
        if (l_it->is_regular_file() && l_strExtension == ".sql") l_scripts.push_back(l_it->path());
    }
    for (const fs::path& l_script : l_scripts) {
        std::ifstream l_in(l_script, std::ios::binary);
        std::ostringstream l_sql;
        l_sql << l_in.rdbuf();
        fs::path l_database = l_script;
        // Only the last extension is dropped: "Recipes.mdb.sql" becomes "Recipes.mdb".
        l_database.replace_extension();
        std::string l_strError;
        if (win::DWORD l_dw =
                win::dao::CreateDatabaseFileFromSql(l_database.string(), l_sql.str(), l_strError)) {
            std::cerr << "quovane-machine create: " << l_database.string()
                      << " not made: Win32 error " << l_dw
                      << (l_strError.empty() ? "" : " (" + l_strError + ")") << "\n";
            return false;
        }
        // The script goes only after its database was made; on a failure the function has already
        // returned and the script is still there.
        fs::remove(l_script, l_ec);
    }
    return true;
}

// Takes DIR and the option in either order. The checks on the name, the template and the target
// all come before the first write to disk.
int Create(const std::vector<std::string>& p_args) {
    std::string l_strDir, l_strTemplate = "demo";
    for (size_t l_i = 0; l_i < p_args.size(); ++l_i) {
        if (p_args[l_i] == "--template" && l_i + 1 < p_args.size())
            l_strTemplate = p_args[++l_i];
        else if (l_strDir.empty())
            l_strDir = p_args[l_i];
        else {
            std::cerr << "quovane-machine create: unexpected argument '" << p_args[l_i] << "'\n";
            return 2;
        }
    }
    if (l_strDir.empty()) {
        std::cerr << "quovane-machine create: no folder given\n";
        return 2;
    }
    // The name is joined to the template folder, so a slash or ".." could lead out of it; "demo"
    // passes, "../demo" does not.
    if (l_strTemplate.find('/') != std::string::npos ||
        l_strTemplate.find("..") != std::string::npos) {
        std::cerr << "quovane-machine create: a template is named, not given as a path\n";
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path l_from = TemplateDir(l_strTemplate);
    // A folder counts as a template only when it holds a machine.ini.
    if (!fs::is_regular_file(l_from / "machine.ini")) {
        std::cerr << "quovane-machine create: no template '" << l_strTemplate << "' ("
                  << l_from.string() << ")\n";
        return 1;
    }
    std::error_code l_ec;
    // An existing folder is accepted as long as it is empty, so that the copy cannot mix with
    // other files.
    if (fs::exists(l_strDir) && !fs::is_empty(l_strDir, l_ec)) {
        std::cerr << "quovane-machine create: " << l_strDir << " exists and is not empty\n";
        return 1;
    }
    fs::create_directories(l_strDir, l_ec);
    // Copies what is in the template, not the template folder itself, into DIR, and keeps symbolic
    // links as links. The copy sets l_ec anew, so the check below judges the copy.
    fs::copy(l_from, l_strDir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, l_ec);
    if (l_ec) {
        std::cerr << "quovane-machine create: " << l_ec.message() << "\n";
        return 1;
    }
    if (!MakeDatabases(l_strDir)) return 1;
    if (!AttachOrSay(l_strDir)) return 1;
    // Git keeps no empty folders: every drive with a medium gets its root, and the Windows and
    // temporary folders are made.
    for (const auto& l_drive : win::machine::Drives())
        if (l_drive.nType != win::DRIVE_CDROM) fs::create_directories(l_drive.strHostRoot, l_ec);
    for (const std::wstring& l_strFolder :
         {win::sys::WindowsDirectory(), win::env::Get(L"TEMP").value_or(L"")}) {
        win::path::Mapped l_mapped;
        // These are Windows paths and must be mapped to host paths before a folder can be made;
        // Map returns 0 when that worked. An unset TEMP arrives as an empty string and is passed
        // over.
        if (!l_strFolder.empty() && win::path::Map(l_strFolder, l_mapped) == 0)
            fs::create_directories(l_mapped.strHost, l_ec);
    }
    std::cout << "machine root " << fs::canonical(l_strDir).string() << " made from template '"
              << l_strTemplate << "'\n";
    return 0;
}

Registration g_create("create", {"create DIR [--template NAME]   make a machine root from a "
                                 "template (NAME.sql files become databases)",
                                 Create});

} // namespace
} // namespace qvmachine
