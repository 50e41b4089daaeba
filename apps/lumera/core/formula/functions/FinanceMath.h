#pragma once

#include <QList>
#include <optional>

// The time value of money: annuities, cash flows and depreciation. Money paid
// out is negative and money received positive; every annuity form follows the
// balance pv (1 + r)^n + pmt (1 + r t) ((1 + r)^n - 1) / r + fv = 0 (with
// t = 1 for payments at the beginning of each period), and its limit
// pv + pmt n + fv = 0 at a rate of 0. Results may be infinite or not a number
// for degenerate inputs; the caller turns those into errors.
namespace FinanceMath {

double presentValue(double rate, double nper, double pmt, double fv, bool atStart);
double futureValue(double rate, double nper, double pmt, double pv, bool atStart);
// `timing` multiplies the payment as (1 + rate * timing): 0 for the end of
// each period, 1 for the beginning.
double payment(double rate, double nper, double pv, double fv, double timing);
double periods(double rate, double pmt, double pv, double fv, bool atStart);
// The interest and principal parts of the payment of period `per` (from 1),
// made at the end of each period or at its start (the first then bears no
// interest).
double interestPart(double rate, double per, double nper, double pv, double fv, bool atStart);
double principalPart(double rate, double per, double nper, double pv, double fv, bool atStart);

// The rate that balances the annuity, by Newton's method from `guess`, else
// by a search for the sign change of the balance nearest the guess; none when
// no rate above -100% balances it.
std::optional<double> rate(double nper, double pmt, double pv, double fv, bool atStart, double guess);

// The value at period 0 of flows at periods 1, 2, 3, ...
double netPresentValue(double rate, const QList<double>& flows);
// The rate at which flows at periods 0, 1, 2, ... have a net value of 0, by
// Newton's method from `guess`, else by the same search as rate().
std::optional<double> internalRate(const QList<double>& flows, double guess);

// Fixed-declining-balance depreciation of a period (from 1) of an asset
// bought `months` (1 to 12) into its first year: the rate is
// 1 - (salvage / cost)^(1 / life) rounded to three places; the first period
// takes months / 12 of a year at that rate, each later one the rate of what
// is left, and the period after the life the rest of its year; a later period
// takes nothing. For cost > 0, life > 0 and period >= 1; none when the period
// is beyond what is computed.
std::optional<double> decliningBalance(double cost, double salvage, double life, qint64 period, qint64 months);
// Double-declining-balance (or any factor) depreciation of a period (from 1;
// a fraction takes the part of the declining curve it spans): what the book
// value loses over it at the rate factor / life (at most all of it), never
// below 0 and never taking the book value below the salvage; none when the
// period is beyond what is computed.
std::optional<double> doubleDecliningBalance(double cost, double salvage, double life, double period,
                                             double factor);
inline constexpr qint64 kMaxDepreciationPeriod = 100'000;

} // namespace FinanceMath
