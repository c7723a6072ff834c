#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class Networks;
struct Settings;
} // namespace veskar::core
namespace veskar::files {
class FileServices;
} // namespace veskar::files
namespace veskar::messaging {
class Messaging;
} // namespace veskar::messaging

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::app {

// The received-files pop-up without its widgets: what the downloads folder holds, in two groups,
// and what the user does with a row. It is read once when the pop-up opens and does not follow
// later changes of the folder; every change it makes itself tells the file services, so the
// received-files icon follows.
class ReceivedFilesModel {
public:
    static constexpr std::string_view receivedGroupText = "Received files";
    static constexpr std::string_view incompleteGroupText = "Incomplete files";
    static constexpr std::string_view openText = "Open";
    static constexpr std::string_view saveAsText = "Save as...";
    static constexpr std::string_view deleteText = "Delete";
    static constexpr std::string_view resumeText = "Resume file";
    static constexpr std::string_view cautionText =
        ": PROCEED WITH CAUTION! Executing this file may cause security problems. Proceed anyway?";
    static constexpr std::string_view deleteQuestionText = ": Do you want to delete this file?";
    static constexpr std::string_view networkNotFoundText =
        ": Network not found. You must be connected to complete operation";
    static constexpr std::string_view portNotFoundText =
        ": Port not found. You must be connected to complete operation";
    static constexpr std::string_view unknownUserText = ": Unknown user in ";

    enum class Group : std::uint8_t { Received, Incomplete };
    struct Row {
        Group group = Group::Received;
        // What the row shows (UTF-8): the file's name, or for an incomplete file the name its
        // header keeps.
        std::string name;
        // The file in the downloads folder (local path).
        std::string path;
    };

    enum class SaveResult : std::uint8_t {
        Moved,    // copied to the target and deleted from the downloads folder
        SameFile, // the target is the file itself: nothing to do
        Failed,   // the file stays where it was
    };

    struct Uses {
        const core::Settings& settings;
        core::Networks& networks;
        files::FileServices& files;
        messaging::Messaging& messaging;
    };

    // Reads the downloads folder: received files and valid partial files, in the order the file
    // system gives them; a partial file that cannot be opened is left out.
    explicit ReceivedFilesModel(Uses uses);

    const std::vector<Row>& rows(Group group) const
    {
        return group == Group::Received ? m_received : m_incomplete;
    }
    bool empty() const { return m_received.empty() && m_incomplete.empty(); }

    // Received files. "Open" and "Delete" ask first (a yes/no box of the messaging service).
    void open(const Row& row);
    // "Save as...": target is a local path the user chose.
    SaveResult saveAs(const Row& row, const std::string& target);
    // The file-save dialog starts here.
    std::string suggestedTarget(const Row& row) const { return row.path; }

    // Incomplete files: the running reception is brought forward, or the owner asked again.
    void resume(const Row& row);
    // Delete a row of either group: a running reception is stopped (which asks whether to keep
    // its partial file); any other file is deleted after a yes.
    void remove(const Row& row);

private:
    const platform::TextEncoding& encodingOf(std::string_view networkName) const;

    Uses m_uses;
    std::vector<Row> m_received;
    std::vector<Row> m_incomplete;
};

} // namespace veskar::app
