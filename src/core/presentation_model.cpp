/*
 * Keeps the link between a model and its views, where a view points to one model and the model
 * lists its views. watch() and unwatch() update both sides together, and the destructor of either
 * side breaks the link.
 */
#include "core/presentation_model.h"

#include <algorithm>

namespace veskar::core {

ModelView::~ModelView()
{
    unwatch();
}

void ModelView::watch(PresentationModel& model)
{
    if (m_model == &model) {
        return;
    }
    unwatch();
    m_model = &model;
    model.m_views.push_back(this);
}

void ModelView::unwatch()
{
    if (m_model != nullptr) {
        std::erase(m_model->m_views, this);
        m_model = nullptr;
    }
}

PresentationModel::~PresentationModel()
{
    closeViews();
}

void PresentationModel::changed()
{
    // A view may stop watching, or another start, while the views hear of the change.
    const std::vector<ModelView*> views = m_views;
    for (ModelView* view : views) {
        // A view that an earlier callback removed is skipped.
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) {
            view->modelChanged();
        }
    }
}

void PresentationModel::closeViews()
{
    // All views are detached before the first modelClosed() call, so watched() is already null
    // there.
    const std::vector<ModelView*> views = std::move(m_views);
    m_views.clear();
    for (ModelView* view : views) {
        view->m_model = nullptr;
    }
    for (ModelView* view : views) {
        view->modelClosed();
    }
}

} // namespace veskar::core
