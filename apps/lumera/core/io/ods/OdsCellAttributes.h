#pragma once

#include "formatkit/XmlEventReader.h"
#include "io/ods/OdsAttributes.h"

#include <optional>
#include <string_view>

// The attributes of a table cell, picked by the rule of OdsAttributes in one
// walk over them: a cell asks for many, and cells come by the million.
class OdsCellAttributes {
public:
    enum Name {
        Repeated,
        ColumnsSpanned,
        RowsSpanned,
        Validation,
        ValueType,
        Value,
        DateValue,
        TimeValue,
        BooleanValue,
        StringValue,
        Formula,
        MatrixColumns,
        MatrixRows,
        StyleName,
        kNames
    };

    explicit OdsCellAttributes(const XmlEventReader::Attributes& attributes) {
        for (int i = 0, n = attributes.count(); i < n; ++i) {
            // The prefixes of nearly every cell attribute are told at once. A
            // local name holding a colon is none of a cell's names, as
            // another prefix is none of the format's: either is passed over.
            const std::string_view qualified = attributes.nameAt(i);
            std::string_view local;
            int rank;
            if (qualified.starts_with("table:")) {
                local = qualified.substr(6);
                rank = 1;
            } else if (qualified.starts_with("office:")) {
                local = qualified.substr(7);
                rank = 2;
            } else {
                rank = OdsAttributes::rankOf(qualified, local);
            }
            if (rank == OdsAttributes::kOther)
                continue;
            const int k = nameOf(local);
            if (k < 0)
                continue;
            if (!m_values[k] || rank < m_ranks[k]) {
                m_values[k] = attributes.valueAt(i);
                m_ranks[k] = rank;
            }
        }
    }

    std::optional<std::string_view> operator[](Name name) const { return m_values[name]; }

private:
    // The name a local name stands for, or -1; told apart by length first.
    static int nameOf(std::string_view local) {
        switch (local.size()) {
        case 5:
            return local == "value" ? Value : -1;
        case 7:
            return local == "formula" ? Formula : -1;
        case 10:
            return local == "value-type"   ? ValueType
                   : local == "style-name" ? StyleName
                   : local == "date-value" ? DateValue
                   : local == "time-value" ? TimeValue
                                           : -1;
        case 12:
            return local == "string-value" ? StringValue : -1;
        case 13:
            return local == "boolean-value" ? BooleanValue : -1;
        case 19:
            return local == "number-rows-spanned" ? RowsSpanned : -1;
        case 22:
            return local == "number-columns-spanned" ? ColumnsSpanned : -1;
        case 23:
            return local == "number-columns-repeated"   ? Repeated
                   : local == "content-validation-name" ? Validation
                                                        : -1;
        case 26:
            return local == "number-matrix-rows-spanned" ? MatrixRows : -1;
        case 29:
            return local == "number-matrix-columns-spanned" ? MatrixColumns : -1;
        default:
            return -1;
        }
    }

    std::optional<std::string_view> m_values[kNames];
    int m_ranks[kNames] = {};
};
