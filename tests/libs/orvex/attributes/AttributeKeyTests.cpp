/*
 * Checks that attribute keys compare and hash by their text, and that a floating object keeps its
 * content apart from its own size and position.
 */
#include "support/QtPrinters.h"
#include "orvex/attributes/AttributeKey.h"
#include "orvex/attributes/OrvexFloatingObject.h"

#include <QVariant>
#include <gtest/gtest.h>

using namespace orvex;

TEST(AttributeKey, ConstantsEqualKeysMadeAtRunTime) {
    const struct {
        const AttributeKey& key;
        const char* text;
    } cases[] = {
        {AttributeKey::orvexParagraphBg(), "orvexParagraphBg"},
        {AttributeKey::orvexRevisionID(), "orvexRevisionID"},
        {AttributeKey::orvexFloatingObject(), "orvexFloatingObject"},
        {AttributeKey::orvexParaPreviousStyleXML(), "orvexParaPreviousStyleXML"},
        {AttributeKey::orvexTaskListState(), "orvexTaskListState"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.key.text(), c.text);
        // A key built from the same text must be equal and also hash alike, or lookups in a hash
        // with a key made at run time would miss.
        EXPECT_EQ(c.key, AttributeKey(QString::fromLatin1(c.text)));
        EXPECT_EQ(qHash(c.key), qHash(AttributeKey(QString::fromLatin1(c.text))));
    }
    // Comparing addresses shows that the accessor hands out one lasting object, not a new key per
    // call.
    EXPECT_EQ(&AttributeKey::orvexListType(), &AttributeKey::orvexListType());
    // The two texts differ only in the case of the last letter, so keys are case-sensitive.
    EXPECT_FALSE(AttributeKey::orvexRevisionID() == AttributeKey("orvexRevisionId"));
}

TEST(OrvexFloatingObject, ContentIsAFixedCopy) {
    AnchorPosition anchor;
    anchor.horizontalValue = PositionOffset{12700};
    auto object = std::make_shared<OrvexFloatingObject>(ImageRun::withData("x", 10, 20), 10, 20, anchor);
    object->setWidth(300);
    object->setHeight(400);
    EXPECT_TRUE(object->isImage());
    // The object was resized to 300 by 400, yet the image inside still has the width 10 it was
    // made with.
    EXPECT_EQ(std::get<ImageRun>(object->content()).width, 10);

    AnchorPosition moved;
    moved.horizontalRelativeTo = HRelativeTo::Page;
    moved.horizontalValue = PositionAlignment{"center"};
    moved.verticalRelativeTo = VRelativeTo::Margin;
    moved.relativeHeight = 5;
    moved.behindDoc = true;
    object->setAnchorPosition(moved);
    EXPECT_EQ(object->anchorPosition(), moved);

    // It travels as an attribute value.
    const QVariant value = QVariant::fromValue(object);
    // Shared pointers compare by address, so the variant must give back this very object and not a
    // copy.
    EXPECT_EQ(value.value<std::shared_ptr<OrvexFloatingObject>>(), object);
}
