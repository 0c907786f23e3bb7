/*
 * Builds the hidden widget that keeps a stored component under its stored name.
 */
#include "kalvero/screens/KeptComponent.h"

namespace kalvero {

TKeptComponent::TKeptComponent(screens::StreamComponent stored, QWidget* parent)
    : QWidget(parent), stored_(std::move(stored))
{
    setObjectName(QString::fromStdString(stored_.name));
    hide();
}

} // namespace kalvero
