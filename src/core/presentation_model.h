#pragma once

#include <functional>
#include <vector>

namespace veskar::core {

class PresentationModel;

// A window, or a console printer, that shows one presentation model. It hears from the model
// itself: when the model changed and when it closed. A view starts with watch() and stops when
// the model closes, when it calls unwatch(), or when it goes.
class ModelView {
public:
    ModelView() = default;
    ModelView(const ModelView&) = delete;
    ModelView& operator=(const ModelView&) = delete;
    virtual ~ModelView();

    // Shows this model from now on (and no other).
    void watch(PresentationModel& model);
    void unwatch();
    PresentationModel* watched() const { return m_model; }

    // Something the view shows changed.
    virtual void modelChanged() {}
    // The model closed: the view no longer watches it and must not reach it again.
    virtual void modelClosed() = 0;

private:
    friend class PresentationModel;
    PresentationModel* m_model = nullptr;
};

// The toolkit-free state and behaviour of a window (a dialog's fields and buttons, a transfer's
// progress, a list and its selection). It tells its views when it changed and when it closed;
// the front end only opens the first view. Views may come and go while it lives; when it goes,
// the views that still watch it are told it closed.
class PresentationModel {
public:
    PresentationModel() = default;
    PresentationModel(const PresentationModel&) = delete;
    PresentationModel& operator=(const PresentationModel&) = delete;
    virtual ~PresentationModel();

    // Whether any view shows the model now, and which.
    bool shown() const { return !m_views.empty(); }
    const std::vector<ModelView*>& views() const { return m_views; }
    // Tells every view that the model closed; they let go of it. The model, or its owner when it
    // puts the model away, says so; a model may be shown again later (a window hidden and opened
    // anew).
    void closeViews();

protected:
    // Tells every view that the model changed.
    void changed();

private:
    friend class ModelView;
    std::vector<ModelView*> m_views;
};

// A view made of two callbacks, for a front end that only prints or records what a model does.
class ModelWatch final : public ModelView {
public:
    ModelWatch(PresentationModel& model, std::function<void()> onChanged, std::function<void()> onClosed)
        : m_onChanged(std::move(onChanged)), m_onClosed(std::move(onClosed))
    {
        watch(model);
    }
    void modelChanged() override
    {
        if (m_onChanged) {
            m_onChanged();
        }
    }
    void modelClosed() override
    {
        if (m_onClosed) {
            m_onClosed();
        }
    }

private:
    std::function<void()> m_onChanged;
    std::function<void()> m_onClosed;
};

} // namespace veskar::core
