#pragma once

#include <variant>

// Every kind of window the program opens on a presentation model. The rooms that own the models
// sit above the core; they are only named here.
namespace veskar::permissions {
class QueryModel;
class PasswordPromptModel;
class RoomRightsModel;
} // namespace veskar::permissions
namespace veskar::files {
class ProgressModel;
class RemoteFolderModel;
} // namespace veskar::files
namespace veskar::messaging {
class QuestionModel;
class MessagesModel;
class ComposeModel;
} // namespace veskar::messaging
namespace veskar::relay {
class OvixConnectModel;
}

namespace veskar::core {

// A model to show in a window of its kind. A front end visits it with one case per kind, so a
// kind it does not show does not compile.
using ShownModel =
    std::variant<permissions::QueryModel*, permissions::PasswordPromptModel*, permissions::RoomRightsModel*,
                 files::ProgressModel*, files::RemoteFolderModel*, messaging::QuestionModel*,
                 messaging::MessagesModel*, messaging::ComposeModel*, relay::OvixConnectModel*>;

// Opens windows on presentation models. Once open, a window hears from its model (changed,
// closed); the front end is not told again. Opening a model that is shown already brings its
// window to the front.
class ModelWindows {
public:
    virtual ~ModelWindows() = default;
    virtual void open(ShownModel model) = 0;
};

} // namespace veskar::core
