#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::files {
class FileServices;
class RemoteFolderModel;
} // namespace veskar::files

namespace veskar::console {

// The console's remote-folder windows. Each listing is printed in full, its rows numbered from 1
// with the size of each file and folders marked; the window that showed a listing last is the
// current one, and the commands act on its rows as the window's double click and menu would.
class RemoteFolderListing {
public:
    using Writer = std::function<void(std::string_view utf8Line)>;
    using ToUtf8 = std::function<std::string(std::string_view wire)>;

    RemoteFolderListing(Writer out, ToUtf8 toUtf8) : m_out(std::move(out)), m_utf8(std::move(toUtf8)) {}
    void attach(files::FileServices& files) { m_files = &files; }

    // A window opened (or brought forward): it is printed, and printed again whenever it changes
    // until it closes.
    void opened(files::RemoteFolderModel& window);

    // The console commands, each with the rest of its line.
    void list(std::string_view rest);  // the open remote folders
    void show(std::string_view rest);  // [N]: print a window again, and make it current
    void enter(std::string_view rest); // N | ..: open folder row N, or go up
    void fetch(std::string_view rest); // N: fetch file row N
    void run(std::string_view rest);   // N: ask the owner's machine to run file row N
    void close(std::string_view rest); // close the current window

private:
    files::RemoteFolderModel* find(core::Serial serial) const;
    files::RemoteFolderModel* current() const;
    // Row N as typed (from 1) of the current window, or nothing after saying why.
    std::optional<std::size_t> row(std::string_view typed, files::RemoteFolderModel*& window) const;
    void print(const files::RemoteFolderModel& window) const;
    void say(const std::string& text) const { m_out("(folder) " + text); }
    void changed(files::RemoteFolderModel& window);
    void closed(core::Serial window);

    Writer m_out;
    ToUtf8 m_utf8;
    files::FileServices* m_files = nullptr;
    std::vector<core::Serial> m_open; // the open windows, oldest first
    core::Serial m_current = 0;
    std::vector<std::unique_ptr<core::ModelWatch>> m_watches;
};

} // namespace veskar::console
