#pragma once

#include "charts/ChartSeriesData.h"
#include "io/pdf/PdfCanvas.h"
#include "model/SheetRecords.h"

#include <QStringList>
#include <functional>
#include <vector>

// A canvas that keeps every call, in order, for tests of exact coordinates.
struct RecordingPdfCanvas final : PdfCanvas {
    enum class Kind { Fill, Line, Text, Chart };
    struct Op {
        Kind kind = Kind::Fill;
        int page = 0;
        QRectF rect; // the text box, or the chart's rectangle
        quint32 color = 0;
        double width = 0;
        QPointF from, to;
        QString text;
        PdfTextStyle style;
        Qt::Alignment align;
        bool elide = false;
        bool wrap = false; // wrappedText: `clip` is the cell
        bool wrapWords = false; // wrappedText: words wrap, not only line breaks
        QRectF clip;
        EmbeddedChart chart;
        ChartData data;
    };
    std::vector<QSizeF> pages;
    std::vector<Op> ops;

    void beginPage(const QSizeF& size) override { pages.push_back(size); }
    void endPage() override {}
    void fillRect(const QRectF& r, quint32 argb) override { ops.push_back(op(Kind::Fill, r, argb)); }
    void line(const QPointF& from, const QPointF& to, quint32 argb, double width) override {
        Op o = op(Kind::Line, {}, argb);
        o.from = from;
        o.to = to;
        o.width = width;
        ops.push_back(o);
    }
    void text(const QRectF& box, const QString& text, const PdfTextStyle& style, Qt::Alignment align,
              bool elide) override {
        Op o = op(Kind::Text, box, style.color);
        o.text = text;
        o.style = style;
        o.align = align;
        o.elide = elide;
        ops.push_back(o);
    }
    void wrappedText(const QRectF& box, const QRectF& cell, const QString& text, const PdfTextStyle& style,
                     Qt::Alignment align, bool wrapWords) override {
        Op o = op(Kind::Text, box, style.color);
        o.text = text;
        o.style = style;
        o.align = align;
        o.wrap = true;
        o.wrapWords = wrapWords;
        o.clip = cell;
        ops.push_back(o);
    }
    // A stand-in for a font's measure: every character 0.6 of the size wide,
    // unless a real measure is given.
    double textWidth(const QString& text, const PdfTextStyle& style) override {
        return measure ? measure(text, style) : double(text.size()) * style.size * kCharWidth;
    }
    std::function<double(const QString&, const PdfTextStyle&)> measure;
    static constexpr double kCharWidth = 0.6;
    void chart(const QRectF& rect, const QRectF& clip, const EmbeddedChart& chart,
               const ChartData& data) override {
        Op o = op(Kind::Chart, rect, 0);
        o.clip = clip;
        o.chart = chart;
        o.data = data;
        ops.push_back(o);
    }

    // The calls of one kind on page `page` (0-based; -1 for every page).
    std::vector<Op> of(Kind kind, int page = -1) const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == kind && (page < 0 || o.page == page))
                out.push_back(o);
        return out;
    }
    // The texts drawn on a page, in order.
    QStringList texts(int page) const {
        QStringList out;
        for (const Op& o : of(Kind::Text, page))
            out << o.text;
        return out;
    }
    // The first text call with this text on a page.
    const Op* findText(int page, const QString& text) const {
        for (const Op& o : ops)
            if (o.kind == Kind::Text && o.page == page && o.text == text)
                return &o;
        return nullptr;
    }

private:
    Op op(Kind kind, const QRectF& r, quint32 color) const {
        Op o;
        o.kind = kind;
        o.page = int(pages.size()) - 1;
        o.rect = r;
        o.color = color;
        return o;
    }
};
