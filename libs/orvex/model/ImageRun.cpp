/*
 * Builds picture runs in two forms, with the bytes held in the run or with a path into a shared
 * store, and finds the bytes for either form.
 */
#include "orvex/model/ImageRun.h"
#include "orvex/model/DocumentImageStore.h"

namespace orvex {

namespace {

// Sets what both factories share and leaves the byte source unset, so each factory fills in only
// its own.
ImageRun placed(double width, double height, std::optional<QString> altText, WrapMode wrapMode,
                std::optional<AnchorPosition> anchorPosition) {
    ImageRun run;
    run.width = width;
    run.height = height;
    run.altText = std::move(altText);
    run.wrapMode = wrapMode;
    run.anchorPosition = std::move(anchorPosition);
    return run;
}

} // namespace

ImageRun ImageRun::withData(QByteArray data, double width, double height, std::optional<QString> altText,
                            WrapMode wrapMode, std::optional<AnchorPosition> anchorPosition) {
    ImageRun run = placed(width, height, std::move(altText), wrapMode, std::move(anchorPosition));
    run.imageData = std::move(data);
    return run;
}

// Reads nothing from the store, so a missing part shows only when resolveImageData asks for it.
ImageRun ImageRun::fromStore(std::shared_ptr<DocumentImageStore> store, QString path, double width, double height,
                             std::optional<QString> altText, WrapMode wrapMode,
                             std::optional<AnchorPosition> anchorPosition) {
    ImageRun run = placed(width, height, std::move(altText), wrapMode, std::move(anchorPosition));
    run.imageStore = std::move(store);
    run.imagePath = std::move(path);
    return run;
}

std::optional<QByteArray> ImageRun::resolveImageData() const {
    if (imageData)
        return imageData;
    // Both halves are needed: a store without a path gives none.
    if (imageStore && imagePath)
        return imageStore->imageData(*imagePath);
    return std::nullopt;
}

} // namespace orvex
