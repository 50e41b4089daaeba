/*
 * Turns the parser's element, paragraph and text events into validation rules, one at a time. The
 * start of a content-validation resets the rule being built, a message element inside it decides
 * which string the following paragraphs and text go to, and the end of the validation hands the
 * result to the collector. Text outside a message is ignored, so events have to arrive in document
 * order.
 */
#include "io/ods/OdsValidationReader.h"

bool OdsValidationReader::start(std::string_view local, const OdsAttributes& a) {
    if (local == "content-validation")
        startValidation(a);
    else if (local == "error-message" || local == "help-message") {
        // A message outside a validation still counts as read, but changes nothing in the rule
        // last built.
        if (m_inValidation)
            readMessage(local == "error-message", a);
    } else
        return false;
    return true;
}

void OdsValidationReader::end(std::string_view local, OdsValidations::Collector& rules) {
    if (local == "error-message" || local == "help-message") {
        m_message = Message::None;
        return;
    }
    if (local != "content-validation")
        return;
    m_inValidation = false;
    if (!m_error.isEmpty())
        m_rule.errorMessage = m_error;
    if (!m_help.isEmpty())
        m_rule.inputMessage = m_help;
    // Without a name no cell could refer to the rule. A condition that typeOf finds no kind for
    // leaves the rule undefined, and the collector then passes over the cells naming it.
    if (m_known && !m_name.isEmpty())
        rules.define(m_name, m_rule, m_base);
}

// Paragraphs of a message are its lines.
void OdsValidationReader::paragraph() {
    QString& message = m_message == Message::Error ? m_error : m_help;
    if (!message.isEmpty())
        message += u'\n';
}

void OdsValidationReader::text(std::string_view text) {
    if (m_message != Message::None)
        (m_message == Message::Error ? m_error : m_help) += QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void OdsValidationReader::startValidation(const OdsAttributes& a) {
    m_inValidation = true;
    m_name = a.text("name");
    m_rule = DataValidationRule();
    m_error.clear();
    m_help.clear();
    const auto type = OdsValidations::typeOf(a.text("condition"));
    m_known = type.has_value();
    if (type)
        m_rule.validationType = *type;
    m_base = OdsValidations::baseCell(a.text("base-cell-address"));
    // An absent attribute is nullopt, which differs from "none", so the list is shown unless the
    // file says not to. Empty cells are allowed by default in the same way.
    m_rule.showDropdown = a.value("display-list") != std::optional<std::string_view>("none");
    m_rule.allowBlank = a.value("allow-empty-cell") != std::optional<std::string_view>("false");
}

void OdsValidationReader::readMessage(bool error, const OdsAttributes& a) {
    m_message = error ? Message::Error : Message::Help;
    if (error && a.value("display") == std::optional<std::string_view>("false"))
        return;
    const QString title = a.text("title");
    if (error) {
        const auto type = a.value("message-type");
        m_rule.errorStyle = type == "warning"       ? ValidationErrorStyle::Warning
                            : type == "information" ? ValidationErrorStyle::Information
                                                    : ValidationErrorStyle::Stop;
        if (!title.isEmpty())
            m_rule.errorTitle = title;
    } else if (!title.isEmpty()) {
        m_rule.inputTitle = title;
    }
}
