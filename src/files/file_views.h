#pragma once

#include "core/model_windows.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::files {

// What file transfers and remote folders show or ask: progress and remote folder windows (each
// opened on its model; a progress model opened again comes to the front), and two questions.
class FileViews : public virtual core::ModelWindows {
public:
    // The yes/no box of code 260 after an unfinished reception: keep the partial file for a later
    // resume? "&No" or closing the box answers false (the file is deleted). A front end that
    // cannot ask keeps the file.
    virtual void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) = 0;
    // The file-open dialog that picks several local files to send (its title given); chosen gets
    // the full local paths after OK. Cancelling calls nothing.
    virtual void chooseFilesToSend(std::string_view title,
                                   std::function<void(std::vector<std::string> paths)> chosen) = 0;
};

} // namespace veskar::files
