/*
 * Keeps a guide place as a dynamic property on a widget and finds it again by walking up through
 * the parents. The nearest non-empty place wins, so an empty one counts as unset; a null start
 * gives an empty string.
 */
#include "ui/widgets/help_place.h"

#include <QVariant>
#include <QWidget>

namespace veskar::ui {

namespace {

constexpr const char* placeProperty = "veskarHelpPlace";

} // namespace

void setHelpPlace(QWidget& window, std::string_view place)
{
    window.setProperty(placeProperty, QString::fromUtf8(place.data(), static_cast<qsizetype>(place.size())));
}

std::string helpPlaceOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        const QVariant place = at->property(placeProperty);
        if (place.isValid() && !place.toString().isEmpty()) {
            return place.toString().toStdString();
        }
    }
    return {};
}

} // namespace veskar::ui
