#include "main/desktop_module.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace veskar::start {

namespace {

std::string programFolder()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return {};
    }
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

} // namespace

bool displayAvailable()
{
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

ui::DesktopEntry loadDesktop(std::string& why)
{
    const std::string folder = programFolder();
    if (folder.empty()) {
        why = "the program's own path cannot be read";
        return nullptr;
    }
    // Both places are relative to the program's file, never to the working folder or a search
    // path, so nothing but the installed module can be loaded.
    const std::vector<std::string> candidates{folder + "/" + desktopModuleFile,
                                              folder + "/" VESKAR_DESKTOP_MODULE_DIR "/" + desktopModuleFile};
    why = std::string(desktopModuleFile) + " is not installed";
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = dlerror();
            why = error != nullptr ? error : path + " cannot be loaded";
            return nullptr;
        }
        // The module stays loaded until the program ends.
        if (auto entry = reinterpret_cast<ui::DesktopEntry>(dlsym(module, ui::desktopEntryName))) {
            return entry;
        }
        why = path + " has no " + ui::desktopEntryName;
        return nullptr;
    }
    return nullptr;
}

} // namespace veskar::start
