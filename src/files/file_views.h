#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::files {

class ProgressWindow;
class RemoteFolderWindow;

// What file transfers and remote folders show or ask.
class FileViews {
public:
    virtual ~FileViews() = default;
    // A progress window model lives from opened to closed; changed comes when one of its texts
    // changed (at most once per rate window while a transfer runs, not per block). The front
    // end's "&Stop" calls its stop().
    virtual void progressOpened(ProgressWindow&) = 0;
    virtual void progressChanged(ProgressWindow&) = 0;
    virtual void progressClosed(ProgressWindow&) = 0;
    // The user asked for an open progress window again (the received files' "Resume file" on a
    // running reception): it is shown normally and brought to the front.
    virtual void progressRaised(ProgressWindow&) = 0;
    // The yes/no box of code 260 after an unfinished reception: keep the partial file for a later
    // resume? "&No" or closing the box answers false (the file is deleted). A front end that
    // cannot ask keeps the file.
    virtual void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) = 0;
    // The file-open dialog that picks several local files to send (its title given); chosen gets
    // the full local paths after OK. Cancelling calls nothing.
    virtual void chooseFilesToSend(std::string_view title,
                                   std::function<void(std::vector<std::string> paths)> chosen) = 0;
    // Remote folder windows: opened with the first listing of a user, changed with every later
    // one or a new selection, closed when the model goes. The front end forwards the user's row
    // actions, "up" and closing to the model.
    virtual void remoteFolderOpened(RemoteFolderWindow&) = 0;
    virtual void remoteFolderChanged(RemoteFolderWindow&) = 0;
    virtual void remoteFolderClosed(RemoteFolderWindow&) = 0;
};

} // namespace veskar::files
