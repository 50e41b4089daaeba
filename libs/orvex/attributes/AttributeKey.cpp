/*
 * Defines the accessors that return the fixed attribute keys. One macro writes them all: it turns
 * the accessor's name into the key's text and returns a reference to a static object, so a caller
 * can hold the reference while the program runs.
 */
#include "orvex/attributes/AttributeKey.h"

namespace orvex {

// Function-local statics: made on first use, once, even under concurrent use.
#define ORVEX_ATTRIBUTE_KEY(name)                                                                                  \
    const AttributeKey& AttributeKey::name() {                                                                     \
        static const AttributeKey key(QStringLiteral(#name));                                                      \
        return key;                                                                                                \
    }

// The accessor's name is also the key's text, so renaming an accessor changes the key that stored
// attributes are looked up by.
ORVEX_ATTRIBUTE_KEY(orvexParagraphBg)
ORVEX_ATTRIBUTE_KEY(orvexTopBorder)
ORVEX_ATTRIBUTE_KEY(orvexLeftBorder)
ORVEX_ATTRIBUTE_KEY(orvexBottomBorder)
ORVEX_ATTRIBUTE_KEY(orvexListType)
ORVEX_ATTRIBUTE_KEY(orvexCodeLanguage)
ORVEX_ATTRIBUTE_KEY(orvexTaskListState)
ORVEX_ATTRIBUTE_KEY(orvexBlockquoteLevel)
ORVEX_ATTRIBUTE_KEY(orvexFloatingObject)
ORVEX_ATTRIBUTE_KEY(orvexRevisionType)
ORVEX_ATTRIBUTE_KEY(orvexRevisionAuthor)
ORVEX_ATTRIBUTE_KEY(orvexRevisionDate)
ORVEX_ATTRIBUTE_KEY(orvexRevisionID)
ORVEX_ATTRIBUTE_KEY(orvexRunFormatRevision)
ORVEX_ATTRIBUTE_KEY(orvexRunPreviousStyleXML)
ORVEX_ATTRIBUTE_KEY(orvexParaFormatRevision)
ORVEX_ATTRIBUTE_KEY(orvexParaPreviousStyleXML)

#undef ORVEX_ATTRIBUTE_KEY

} // namespace orvex
