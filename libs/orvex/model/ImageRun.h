#pragma once

#include "orvex/model/AnchorPosition.h"
#include "orvex/model/WrapMode.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace orvex {

class DocumentImageStore;

// A picture, inline or anchored. Its bytes are either held here or named by a
// package path in a shared image store, which reads them on first use.
struct ImageRun {
    std::optional<QByteArray> imageData;
    std::shared_ptr<DocumentImageStore> imageStore;
    std::optional<QString> imagePath;
    double width = 0;
    double height = 0;
    std::optional<QString> altText;
    WrapMode wrapMode = WrapMode::Inline;
    std::optional<AnchorPosition> anchorPosition; // none for an inline picture

    static ImageRun withData(QByteArray data, double width, double height,
                             std::optional<QString> altText = std::nullopt,
                             WrapMode wrapMode = WrapMode::Inline,
                             std::optional<AnchorPosition> anchorPosition = std::nullopt);
    static ImageRun fromStore(std::shared_ptr<DocumentImageStore> store, QString path, double width, double height,
                              std::optional<QString> altText = std::nullopt,
                              WrapMode wrapMode = WrapMode::Inline,
                              std::optional<AnchorPosition> anchorPosition = std::nullopt);

    // The held bytes (even when empty), else the store's bytes for the path,
    // else none.
    std::optional<QByteArray> resolveImageData() const;

    bool operator==(const ImageRun&) const = default;
};

} // namespace orvex
