/*
 * Applies page-size and margin attributes to the section's fields, changing a field only when its
 * attribute is present and readable, so calls can be layered over defaults or earlier values.
 */
#include "orvex/model/SectionProperties.h"

#include "formatkit/NumberText.h"

namespace orvex {
namespace {

void applyTwips(const QHash<QString, QString>& attributes, const char* name, double& field) {
    const auto it = attributes.constFind(QLatin1String(name));
    if (it == attributes.constEnd())
        return;
    // Dividing by 20.0 and not 20 keeps fractions: "12240" gives 612 points and "705" gives 35.25.
    if (const auto value = NumberText::parse(*it))
        field = *value / 20.0;
}

} // namespace

void SectionProperties::applyPageSize(const QHash<QString, QString>& attributes) {
    applyTwips(attributes, "w:w", pageWidth);
    applyTwips(attributes, "w:h", pageHeight);
    if (attributes.value(QStringLiteral("w:orient")) == u"landscape")
        isLandscape = true;
}

void SectionProperties::applyMargins(const QHash<QString, QString>& attributes) {
    applyTwips(attributes, "w:top", marginTop);
    applyTwips(attributes, "w:bottom", marginBottom);
    applyTwips(attributes, "w:left", marginLeft);
    applyTwips(attributes, "w:right", marginRight);
    applyTwips(attributes, "w:header", headerMargin);
    applyTwips(attributes, "w:footer", footerMargin);
}

} // namespace orvex
