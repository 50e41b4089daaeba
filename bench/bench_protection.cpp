// Protecting and unprotecting a sheet with a password at the verifier's work
// factor (SHA-512, 100,000 rounds), as the dialogs run them.
#include "BenchEditor.h"

#include <benchmark/benchmark.h>

namespace {

void setFields(EditorController& editor, const QString& password, const QString& current) {
    auto action = editor.state().action();
    ProtectionState& p = editor.state().protection;
    p.protectPassword = password;
    p.protectConfirmPassword = password;
    p.protectCurrentPassword = current;
}

// A new protection with a password: one verifier made.
void BM_ProtectSheetWithAPassword(benchmark::State& state) {
    BenchEditor b{LumeraDocument()};
    for (auto _ : state) {
        setFields(b.editor, QStringLiteral("abc"), {});
        b.editor.protection().applySheetProtection();
        state.PauseTiming();
        b.binding.modify([](LumeraDocument& d) {
            d.sheets[0].isProtected = false;
            d.sheets[0].protectionPassword.reset();
        });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProtectSheetWithAPassword)->Unit(benchmark::kMillisecond);

// A sheet protected with "abc", the dialog's fields set, then `run` timed.
template <typename Run>
void onProtectedSheet(benchmark::State& state, const QString& password, Run run) {
    BenchEditor b{LumeraDocument()};
    const PasswordVerifier verifier = PasswordVerifier::make(QStringLiteral("abc"));
    for (auto _ : state) {
        state.PauseTiming();
        b.binding.modify([&](LumeraDocument& d) {
            d.sheets[0].isProtected = true;
            d.sheets[0].protectionPassword = verifier;
        });
        setFields(b.editor, password, QStringLiteral("abc"));
        state.ResumeTiming();
        if (!run(b.editor.protection()))
            state.SkipWithError("the password was not accepted");
    }
}

// Unprotecting: one password checked against the verifier.
void BM_UnprotectSheetWithItsPassword(benchmark::State& state) {
    onProtectedSheet(state, {}, [](ProtectionCommands& p) { return p.unprotectSheet(); });
}
BENCHMARK(BM_UnprotectSheetWithItsPassword)->Unit(benchmark::kMillisecond);

// Protecting anew a sheet that has a password: the old one checked, a new
// verifier made.
void BM_ReprotectSheetWithANewPassword(benchmark::State& state) {
    onProtectedSheet(state, QStringLiteral("new"), [](ProtectionCommands& p) { return p.applySheetProtection(); });
}
BENCHMARK(BM_ReprotectSheetWithANewPassword)->Unit(benchmark::kMillisecond);

} // namespace
