// create DIR [--template NAME]: a new machine root, copied from a template of the repository.

#include "tools/quovane-machine/Commands.h"

#include "win/Windows.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace qvmachine {

namespace {

std::filesystem::path TemplateDir(const std::string& p_strName) {
    const char* l_psz = std::getenv("QUOVANE_TEMPLATES");
    std::filesystem::path l_base = l_psz && *l_psz ? l_psz : QUOVANE_TEMPLATE_DIR;
    return l_base / p_strName;
}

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
    if (l_strTemplate.find('/') != std::string::npos ||
        l_strTemplate.find("..") != std::string::npos) {
        std::cerr << "quovane-machine create: a template is named, not given as a path\n";
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path l_from = TemplateDir(l_strTemplate);
    if (!fs::is_regular_file(l_from / "machine.ini")) {
        std::cerr << "quovane-machine create: no template '" << l_strTemplate << "' ("
                  << l_from.string() << ")\n";
        return 1;
    }
    std::error_code l_ec;
    if (fs::exists(l_strDir) && !fs::is_empty(l_strDir, l_ec)) {
        std::cerr << "quovane-machine create: " << l_strDir << " exists and is not empty\n";
        return 1;
    }
    fs::create_directories(l_strDir, l_ec);
    fs::copy(l_from, l_strDir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, l_ec);
    if (l_ec) {
        std::cerr << "quovane-machine create: " << l_ec.message() << "\n";
        return 1;
    }
    if (!AttachOrSay(l_strDir)) return 1;
    // Git keeps no empty folders: every drive with a medium gets its root, and the Windows and
    // temporary folders are made.
    for (const auto& l_drive : win::machine::Drives())
        if (l_drive.nType != win::DRIVE_CDROM) fs::create_directories(l_drive.strHostRoot, l_ec);
    for (const std::wstring& l_strFolder :
         {win::sys::WindowsDirectory(), win::env::Get(L"TEMP").value_or(L"")}) {
        win::path::Mapped l_mapped;
        if (!l_strFolder.empty() && win::path::Map(l_strFolder, l_mapped) == 0)
            fs::create_directories(l_mapped.strHost, l_ec);
    }
    std::cout << "machine root " << fs::canonical(l_strDir).string() << " made from template '"
              << l_strTemplate << "'\n";
    return 0;
}

Registration g_create("create",
                      {"create DIR [--template NAME]   make a machine root from a template",
                       Create});

} // namespace
} // namespace qvmachine
