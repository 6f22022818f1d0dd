/*
 * Label helpers shared by the pages: a label named only when the name is non-empty, and a row made
 * of a caption followed by named value labels.
 */
#include "app/KVMainPages.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kv {

QLabel* PageLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    if (*name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* PageLabel(QWidget* parent, const char* name)
{
    return PageLabel(parent, name, QString());
}

void AddReadout(QHBoxLayout* row, QWidget* parent, const char* caption, std::initializer_list<const char*> names)
{
    row->addWidget(PageLabel(parent, "", QLatin1String(caption)));
    for (const char* name : names) {
        QLabel* value = PageLabel(parent, name);
        // Each value label keeps at least 48 pixels of width even while its text is still empty.
        value->setMinimumWidth(48);
        row->addWidget(value);
    }
}

} // namespace kv
