#include "model/InternedText.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <deque>
#include <thread>
#include <vector>

// Threads that read one sheet's pieces intern the same few texts at once,
// and drop them as often: a text whose last reference is going must never be
// handed out again, and while a text is held every thread must get that one.
TEST(InternedText, ThreadsTakingAndDroppingTheSameTextsShareOneLiveCopy) {
    const QStringList words = {QStringLiteral("high"), QStringLiteral("low"),  QStringLiteral("1.50"),
                               QStringLiteral("true"), QStringLiteral("#N/A"), QStringLiteral("Ledger entry")};
    constexpr int kThreads = 6;
    std::array<std::vector<const InternedText*>, kThreads> heldAtEnd;
    std::array<int, kThreads> wrong = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A few references held at a time, so that counts often fall to zero.
            std::deque<const InternedText*> held;
            for (int i = 0; i < 20000; ++i) {
                const QString& word = words[(i * 7 + t) % words.size()];
                const InternedText* text = InternedText::intern(word);
                if (text->text() != word)
                    ++wrong[size_t(t)];
                held.push_back(text);
                if (held.size() > size_t(t % 3)) {
                    InternedText::release(held.front());
                    held.pop_front();
                }
            }
            for (const InternedText* text : held)
                InternedText::release(text);
            for (const QString& word : words)
                heldAtEnd[size_t(t)].push_back(InternedText::intern(word));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
        for (qsizetype w = 0; w < words.size(); ++w) {
            SCOPED_TRACE(words[w].toStdString());
            EXPECT_EQ(heldAtEnd[size_t(t)][size_t(w)], heldAtEnd[0][size_t(w)]);
            EXPECT_EQ(heldAtEnd[size_t(t)][size_t(w)]->text(), words[w]);
        }
    }
    for (const auto& texts : heldAtEnd)
        for (const InternedText* text : texts)
            InternedText::release(text);
}
