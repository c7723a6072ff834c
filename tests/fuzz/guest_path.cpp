// Paths from other users name files below the root folder for guests, whatever they say: relative
// or full, with "\" or "/", any case, "." and "..". Whatever the resolver finds must be the root or
// lie beneath it, and what it opens must be what it found.
#include "platform/guest_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A small tree: the root with a folder and a file, a file beside the root, and links out of it.
struct Tree {
    fs::path base;
    std::string root;
    Tree()
    {
        char pattern[] = "/tmp/veskar-fuzz-guest-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        base = pattern;
        root = (base / "Shared").string();
        fs::create_directories(base / "Shared" / "Docs");
        fs::create_directories(base / "SharedNot");
        std::ofstream(base / "Shared" / "Docs" / "Plan.txt") << "plan";
        std::ofstream(base / "SharedNot" / "secret.txt") << "secret";
        std::ofstream(base / "secret.txt") << "secret";
        fs::create_directory_symlink("..", base / "Shared" / "up");
        fs::create_symlink(base / "secret.txt", base / "Shared" / "out.txt");
    }
    ~Tree() { fs::remove_all(base); }
};

bool beneath(const std::string& path, const std::string& root)
{
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tree tree;
    using veskar::platform::GuestPath;
    // The first byte picks how the root is spelled, the rest is the path: the tree's own root
    // spelled out often, so full paths below it get explored.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string path(input);
    if (!input.empty() && (static_cast<unsigned char>(input.front()) & 1) != 0) {
        path = tree.root + std::string(input.substr(1));
    }
    const auto found = GuestPath::resolve(tree.root, path);
    if (found && !beneath(found.value->localPath, tree.root)) {
        __builtin_trap();
    }
    if (auto opened = GuestPath::openFile(tree.root, path)) {
        struct stat info {};
        struct stat secret {};
        if (::fstat(opened.value->get(), &info) != 0 ||
            (::stat((tree.base / "secret.txt").c_str(), &secret) == 0 && info.st_ino == secret.st_ino) ||
            (::stat((tree.base / "SharedNot" / "secret.txt").c_str(), &secret) == 0 &&
             info.st_ino == secret.st_ino)) {
            __builtin_trap();
        }
    }
    return 0;
}
