/*
 * Turns a constant table of signatures, descriptions and groups into FunctionDef records, and
 * answers lookups, searches and group-name conversions. A function's name is cut from its
 * signature while the list is built, and its argument names are cut from the same signature on
 * each request, so the signature text is the one source of both. The exact lookup and the
 * browser's filter both read the list through entries(), whose first call builds it. Group names
 * come from a second table that is tied to FunctionCategory by position alone.
 */
#include "formula/FunctionCatalogue.h"

#include "model/TextUnits.h"

namespace {

using Cat = FunctionCategory;

// One row of the table, made of plain pointers to literals and an enumerator so that the table can
// be constexpr. Rows are filled by position, and the two texts have the same type: swapping them
// in a row would still compile.
struct Entry {
    // Needs a "(" right after the name, because build() cuts the name there, and a comma between
    // arguments, because argumentNames() splits at each one. An argument name can therefore hold
    // no comma itself.
    const char16_t* signature;
    // Searched by filtered() as well as kept for display, so rewording it changes which search
    // texts find the function.
    const char16_t* description;
    // Compared for equality by filtered(). A row marked All would be found only when no group is
    // chosen, so each row names a real group.
    Cat category;
};

// The catalogue in its order; each name is the signature up to "(".
constexpr Entry kEntries[] = {
    {u"SUM(number1, number2, ...)", u"Adds all the numbers in a range.", Cat::Math},
    {u"SUMIF(range, criteria, sum_range)", u"Adds the cells that meet one condition.", Cat::Math},
    {u"SUMIFS(sum_range, range1, criteria1, ...)", u"Adds the cells that meet several conditions.",
     Cat::Math},
    {u"SUMPRODUCT(array1, array2, ...)", u"Multiplies matching items of arrays and adds the products.",
     Cat::Math},
    {u"PRODUCT(number1, number2, ...)", u"Multiplies all the numbers given.", Cat::Math},
    {u"ABS(number)", u"Returns the absolute value of a number.", Cat::Math},
    {u"ROUND(number, digits)", u"Rounds a number to a given number of digits.", Cat::Math},
    {u"ROUNDUP(number, digits)", u"Rounds a number up, away from zero.", Cat::Math},
    {u"ROUNDDOWN(number, digits)", u"Rounds a number down, toward zero.", Cat::Math},
    {u"CEILING(number, significance)", u"Rounds a number up to the nearest multiple.", Cat::Math},
    {u"FLOOR(number, significance)", u"Rounds a number down to the nearest multiple.", Cat::Math},
    {u"INT(number)", u"Rounds a number down to the nearest integer.", Cat::Math},
    {u"TRUNC(number, digits)", u"Truncates a number to a given number of digits.", Cat::Math},
    {u"MOD(number, divisor)", u"Returns the remainder after division.", Cat::Math},
    {u"POWER(number, power)", u"Returns a number raised to a power.", Cat::Math},
    {u"SQRT(number)", u"Returns the positive square root of a number.", Cat::Math},
    {u"EXP(number)", u"Returns e raised to the power of a number.", Cat::Math},
    {u"LN(number)", u"Returns the natural logarithm of a number.", Cat::Math},
    {u"LOG(number, base)", u"Returns the logarithm of a number to a given base.", Cat::Math},
    {u"LOG10(number)", u"Returns the base-10 logarithm of a number.", Cat::Math},
    {u"SIGN(number)", u"Returns the sign of a number (-1, 0, or 1).", Cat::Math},
    {u"PI()", u"Returns the value of pi (3.14159...).", Cat::Math},
    {u"RAND()", u"Returns a random number between 0 and 1.", Cat::Math},
    {u"RANDBETWEEN(bottom, top)", u"Returns a random integer between two numbers.", Cat::Math},
    {u"FACT(number)", u"Returns the factorial of a number.", Cat::Math},
    {u"GCD(number1, number2, ...)", u"Returns the greatest common divisor.", Cat::Math},
    {u"LCM(number1, number2, ...)", u"Returns the least common multiple.", Cat::Math},
    {u"MROUND(number, multiple)", u"Rounds to the nearest specified multiple.", Cat::Math},
    {u"COMBIN(number, chosen)", u"Returns the number of combinations of a given size.", Cat::Math},
    {u"PERMUT(number, chosen)", u"Returns the number of permutations of a given size.", Cat::Math},
    {u"DEGREES(angle)", u"Converts radians to degrees.", Cat::Math},
    {u"RADIANS(angle)", u"Converts degrees to radians.", Cat::Math},
    {u"SIN(number)", u"Returns the sine of an angle.", Cat::Math},
    {u"COS(number)", u"Returns the cosine of an angle.", Cat::Math},
    {u"TAN(number)", u"Returns the tangent of an angle.", Cat::Math},
    {u"ASIN(number)", u"Returns the arcsine of a number.", Cat::Math},
    {u"ACOS(number)", u"Returns the arccosine of a number.", Cat::Math},
    {u"ATAN(number)", u"Returns the arctangent of a number.", Cat::Math},
    {u"SINH(number)", u"Returns the hyperbolic sine of a number.", Cat::Math},
    {u"COSH(number)", u"Returns the hyperbolic cosine of a number.", Cat::Math},
    {u"TANH(number)", u"Returns the hyperbolic tangent of a number.", Cat::Math},
    {u"SUBTOTAL(function_num, ref1, ...)", u"Returns a subtotal of a list.", Cat::Math},
    {u"AGGREGATE(function_num, options, ...)", u"Returns an aggregate, ignoring errors/hidden rows.",
     Cat::Math},

    {u"AVERAGE(number1, number2, ...)", u"Returns the arithmetic mean.", Cat::Statistical},
    {u"AVERAGEIF(range, criteria, avg_range)", u"Returns the average of the cells that meet one condition.",
     Cat::Statistical},
    {u"AVERAGEIFS(avg_range, range1, criteria1, ...)",
     u"Returns the average of the cells that meet several conditions.", Cat::Statistical},
    {u"COUNT(value1, value2, ...)", u"Counts the cells that hold numbers.", Cat::Statistical},
    {u"COUNTA(value1, value2, ...)", u"Counts the cells that are not empty.", Cat::Statistical},
    {u"COUNTBLANK(range)", u"Counts the empty cells in a range.", Cat::Statistical},
    {u"COUNTIF(range, criteria)", u"Counts the cells that meet one condition.", Cat::Statistical},
    {u"COUNTIFS(range1, criteria1, ...)", u"Counts the cells that meet several conditions.",
     Cat::Statistical},
    {u"MIN(number1, number2, ...)", u"Returns the smallest number.", Cat::Statistical},
    {u"MAX(number1, number2, ...)", u"Returns the largest number.", Cat::Statistical},
    {u"MEDIAN(number1, number2, ...)", u"Returns the middle number of a set.", Cat::Statistical},
    {u"MODE(number1, number2, ...)", u"Returns the most frequent number.", Cat::Statistical},
    {u"STDEV(number1, number2, ...)", u"Estimates the standard deviation from a sample.", Cat::Statistical},
    {u"STDEVP(number1, number2, ...)", u"Returns the standard deviation of a whole population.",
     Cat::Statistical},
    {u"VAR(number1, number2, ...)", u"Estimates the variance from a sample.", Cat::Statistical},
    {u"VARP(number1, number2, ...)", u"Returns the variance of a whole population.", Cat::Statistical},
    {u"LARGE(array, k)", u"Returns the k-th largest number.", Cat::Statistical},
    {u"SMALL(array, k)", u"Returns the k-th smallest number.", Cat::Statistical},
    {u"RANK(number, ref, order)", u"Returns the rank of a number in a list.", Cat::Statistical},
    {u"PERCENTILE(array, k)", u"Returns the k-th percentile of a set.", Cat::Statistical},
    {u"QUARTILE(array, quart)", u"Returns a quartile of a set.", Cat::Statistical},
    {u"FORECAST(x, known_ys, known_xs)", u"Predicts a value on a linear trend.", Cat::Statistical},
    {u"CORREL(array1, array2)", u"Returns the correlation coefficient of two sets.", Cat::Statistical},
    {u"SLOPE(known_ys, known_xs)", u"Returns the slope of the linear regression line.", Cat::Statistical},
    {u"INTERCEPT(known_ys, known_xs)", u"Returns the intercept of the linear regression line.",
     Cat::Statistical},
    {u"FREQUENCY(data_array, bins_array)", u"Counts how many values fall into each bin.", Cat::Statistical},

    {u"IF(test, then, else)", u"Returns one value if true, another if false.", Cat::Logical},
    {u"IFS(test1, value1, test2, value2, ...)", u"Returns the value of the first true test.", Cat::Logical},
    {u"AND(cond1, cond2, ...)", u"Returns TRUE if all conditions are true.", Cat::Logical},
    {u"OR(cond1, cond2, ...)", u"Returns TRUE if any condition is true.", Cat::Logical},
    {u"NOT(logical)", u"Reverses a logical value.", Cat::Logical},
    {u"XOR(cond1, cond2, ...)", u"Returns TRUE if an odd number of conditions are true.", Cat::Logical},
    {u"IFERROR(value, fallback)", u"Returns a fallback if a value is an error.", Cat::Logical},
    {u"IFNA(value, fallback)", u"Returns a fallback if a value is #N/A.", Cat::Logical},
    {u"SWITCH(expr, val1, result1, ...)", u"Returns the result for the first matching value.", Cat::Logical},
    {u"TRUE()", u"Returns the logical value TRUE.", Cat::Logical},
    {u"FALSE()", u"Returns the logical value FALSE.", Cat::Logical},

    {u"LEFT(text, num_chars)", u"Returns the first characters of a text.", Cat::Text},
    {u"RIGHT(text, num_chars)", u"Returns the last characters of a text.", Cat::Text},
    {u"MID(text, start, num_chars)", u"Returns characters from the middle of a text.", Cat::Text},
    {u"LEN(text)", u"Returns the number of characters in a text.", Cat::Text},
    {u"FIND(find_text, within_text, start)", u"Finds one text within another, matching case.", Cat::Text},
    {u"SEARCH(find_text, within_text, start)", u"Finds one text within another, ignoring case.", Cat::Text},
    {u"SUBSTITUTE(text, old, new, instance)", u"Replaces occurrences of a text with new text.", Cat::Text},
    {u"REPLACE(old_text, start, num, new_text)", u"Replaces part of a text by position.", Cat::Text},
    {u"TRIM(text)", u"Removes spaces from the start and end of a text.", Cat::Text},
    {u"UPPER(text)", u"Converts a text to upper case.", Cat::Text},
    {u"LOWER(text)", u"Converts a text to lower case.", Cat::Text},
    {u"PROPER(text)", u"Capitalizes the first letter of each word.", Cat::Text},
    {u"CONCATENATE(text1, text2, ...)", u"Joins several texts into one.", Cat::Text},
    {u"CONCAT(text1, text2, ...)", u"Joins texts and ranges into one text.", Cat::Text},
    {u"TEXTJOIN(delimiter, ignore_empty, text1, ...)", u"Joins texts with a delimiter between them.",
     Cat::Text},
    {u"TEXT(value, format_text)", u"Formats a number as text.", Cat::Text},
    {u"VALUE(text)", u"Converts a text to a number.", Cat::Text},
    {u"CHAR(number)", u"Returns the character of a code number.", Cat::Text},
    {u"CODE(text)", u"Returns the code of the first character of a text.", Cat::Text},
    {u"REPT(text, times)", u"Repeats a text a given number of times.", Cat::Text},
    {u"EXACT(text1, text2)", u"Checks whether two texts are exactly the same.", Cat::Text},

    {u"VLOOKUP(value, table, col_index, approx)", u"Looks up a value in the first column of a table.",
     Cat::Lookup},
    {u"HLOOKUP(value, table, row_index, approx)", u"Looks up a value in the first row of a table.",
     Cat::Lookup},
    {u"INDEX(array, row_num, col_num)", u"Returns the value at a given row and column of a range.",
     Cat::Lookup},
    {u"MATCH(value, lookup_array, match_type)", u"Returns the position of a value in a list.", Cat::Lookup},
    {u"CHOOSE(index, value1, value2, ...)", u"Returns a value from a list by its index.", Cat::Lookup},
    {u"LOOKUP(value, lookup_range, result_range)", u"Looks up a value in one range and returns from another.",
     Cat::Lookup},
    {u"INDIRECT(ref_text)", u"Returns the reference named by a text.", Cat::Lookup},
    {u"OFFSET(ref, rows, cols, height, width)", u"Returns a reference shifted from a starting cell.",
     Cat::Lookup},
    {u"ROW(reference)", u"Returns the row number of a reference.", Cat::Lookup},
    {u"COLUMN(reference)", u"Returns the column number of a reference.", Cat::Lookup},
    {u"ROWS(array)", u"Returns the number of rows in a range.", Cat::Lookup},
    {u"COLUMNS(array)", u"Returns the number of columns in a range.", Cat::Lookup},
    {u"FILTER(array, include, if_empty)", u"Keeps the rows of a range that meet a condition.", Cat::Lookup},
    {u"SORT(array, sort_index, sort_order, by_col)", u"Sorts the contents of a range.", Cat::Lookup},
    {u"UNIQUE(array, by_col, exactly_once)", u"Returns the distinct values of a range.", Cat::Lookup},
    {u"SEQUENCE(rows, columns, start, step)", u"Generates a list of sequential numbers.", Cat::Lookup},
    {u"TRANSPOSE(array)", u"Swaps the rows and columns of a range.", Cat::Lookup},

    {u"TODAY()", u"Returns the current date.", Cat::Date},
    {u"NOW()", u"Returns the current date and time.", Cat::Date},
    {u"DATE(year, month, day)", u"Returns the date of a year, month and day.", Cat::Date},
    {u"TIME(hour, minute, second)", u"Returns the time of an hour, minute and second.", Cat::Date},
    {u"YEAR(serial_number)", u"Returns the year of a date.", Cat::Date},
    {u"MONTH(serial_number)", u"Returns the month of a date.", Cat::Date},
    {u"DAY(serial_number)", u"Returns the day of the month of a date.", Cat::Date},
    {u"HOUR(serial_number)", u"Returns the hour of a time.", Cat::Date},
    {u"MINUTE(serial_number)", u"Returns the minute of a time.", Cat::Date},
    {u"SECOND(serial_number)", u"Returns the second of a time.", Cat::Date},
    {u"WEEKDAY(serial_number, type)", u"Returns the day of the week of a date.", Cat::Date},
    {u"DATEDIF(start, end, unit)", u"Returns the difference between two dates in a given unit.", Cat::Date},
    {u"EOMONTH(start_date, months)", u"Returns the last day of a month some months away.", Cat::Date},
    {u"EDATE(start_date, months)", u"Returns the date some months before or after a date.", Cat::Date},
    {u"NETWORKDAYS(start, end, holidays)", u"Counts the working days between two dates.", Cat::Date},
    {u"WORKDAY(start, days, holidays)", u"Returns the date a number of working days away.", Cat::Date},
    {u"DATEVALUE(date_text)", u"Converts a date text to a serial number.", Cat::Date},
    {u"TIMEVALUE(time_text)", u"Converts a time text to a serial number.", Cat::Date},

    {u"PV(rate, nper, pmt, fv, type)", u"Returns the present value of an investment.", Cat::Financial},
    {u"FV(rate, nper, pmt, pv, type)", u"Returns the future value of an investment.", Cat::Financial},
    {u"PMT(rate, nper, pv, fv, type)", u"Returns the periodic payment for a loan.", Cat::Financial},
    {u"RATE(nper, pmt, pv, fv, type, guess)", u"Returns the interest rate per period.", Cat::Financial},
    {u"NPER(rate, pmt, pv, fv, type)", u"Returns the number of payment periods.", Cat::Financial},
    {u"NPV(rate, value1, value2, ...)", u"Returns the net present value of cash flows.", Cat::Financial},
    {u"IRR(values, guess)", u"Returns the internal rate of return.", Cat::Financial},
    {u"XNPV(rate, values, dates)", u"Returns the NPV for irregular cash flows.", Cat::Financial},
    {u"XIRR(values, dates, guess)", u"Returns the IRR for irregular cash flows.", Cat::Financial},

    {u"ISNUMBER(value)", u"Checks whether a value is a number.", Cat::Info},
    {u"ISTEXT(value)", u"Checks whether a value is text.", Cat::Info},
    {u"ISBLANK(value)", u"Checks whether a value is blank.", Cat::Info},
    {u"ISERROR(value)", u"Checks whether a value is an error.", Cat::Info},
    {u"ISNA(value)", u"Checks whether a value is the #N/A error.", Cat::Info},
    {u"ISEVEN(number)", u"Checks whether a number is even.", Cat::Info},
    {u"ISODD(number)", u"Checks whether a number is odd.", Cat::Info},
    {u"ISLOGICAL(value)", u"Checks whether a value is a logical value.", Cat::Info},
    {u"TYPE(value)", u"Returns a number for the type of a value.", Cat::Info},
    {u"N(value)", u"Converts a value to a number.", Cat::Info},
    {u"NA()", u"Returns the error value #N/A.", Cat::Info},

    {u"DSUM(database, field, criteria)", u"Sums values in a field matching criteria.", Cat::Math},
    {u"DCOUNT(database, field, criteria)", u"Counts the numbers in a field matching criteria.", Cat::Math},
    {u"DAVERAGE(database, field, criteria)", u"Returns the average of a field matching criteria.", Cat::Math},
    {u"DMAX(database, field, criteria)", u"Returns the largest value in a field matching criteria.",
     Cat::Math},
    {u"DMIN(database, field, criteria)", u"Returns the smallest value in a field matching criteria.",
     Cat::Math},
};

// Indexed by the enumerator's number, so the order must be that of FunctionCategory: Logical is 2
// and the element at 2 is "Logical". The length of this array also bounds the loops in
// categories() and categoryFromName(). A new enumerator therefore needs its name added here at the
// same position, or the list of groups would leave one out and later names would no longer match.
constexpr const char16_t* kCategoryNames[] = {u"All",  u"Math",        u"Logical",   u"Text", u"Lookup",
                                              u"Date", u"Statistical", u"Financial", u"Info"};

// Copies the table row by row, which makes catalogue order the order of the table. Each call draws
// new ids, so a second list would hold the same functions under other ids; entries() keeps the
// result of a single call for this reason.
QList<FunctionDef> build() {
    QList<FunctionDef> list;
    // The number of rows is known in advance, so the list allocates its storage once instead of
    // growing as rows are appended.
    list.reserve(std::size(kEntries));
    for (const Entry& e : kEntries) {
        FunctionDef def;
        def.id = QUuid::createUuid();
        // No length is passed, so fromUtf16 reads up to the literal's terminating null.
        def.signature = QString::fromUtf16(e.signature);
        // In "ROUND(number, digits)" the "(" is at 5, so the first five characters give "ROUND";
        // in "PI()" it is at 2 and gives "PI". Without a "(" indexOf returns -1, for which left()
        // returns the whole text, and the name would be the entire signature.
        def.name = def.signature.left(def.signature.indexOf(u'('));
        def.description = QString::fromUtf16(e.description);
        def.category = e.category;
        list.append(def);
    }
    return list;
}

} // namespace

// Parses the signature anew on every call and returns a fresh list, so a caller that needs several
// names does better to keep the result. Positions in the list matter: FunctionArguments looks up
// an argument by its index here, and "SUM(number1, number2, ...)" gives three names with "..." at
// index 2.
QStringList FunctionDef::argumentNames() const {
    const qsizetype open = signature.indexOf(u'(');
    const qsizetype close = signature.lastIndexOf(u')');
    // Covers a missing parenthesis as well as an empty pair: in "PI()" open is 2 and close is 3,
    // and 3 <= 2 + 1 ends here. The empty list is what FunctionArguments::hasRequiredArgs takes as
    // a function without arguments.
    if (open < 0 || close < 0 || close <= open + 1)
        return {};
    QStringList names;
    // A view avoids copying the text and stays valid because the signature does not change during
    // the call. In "ROUND(number, digits)" open is 5 and close is 20, so the 14 characters from 6
    // on are "number, digits".
    const QStringView inner = QStringView(signature).mid(open + 1, close - open - 1);
    // The split leaves the blank after a comma in place, so " digits" has to be trimmed before it
    // is a usable name. toString() then makes a text of its own, which the returned list needs
    // because the pieces only point into the signature.
    for (QStringView piece : inner.split(u',', Qt::SkipEmptyParts))
        names.append(TextUnits::trimBlanks(piece).toString());
    return names;
}

// Returns the shared list itself, not a copy. It lives until the program ends and is const, so
// references and pointers to its elements, such as those find() hands out, keep pointing at the
// same entries.
const QList<FunctionDef>& FunctionCatalogue::entries() {
    // A local static is initialised when control first reaches it, and the language makes other
    // threads that arrive meanwhile wait, so build() runs once even if the first calls coincide.
    static const QList<FunctionDef> list = build();
    return list;
}

// Walks the list from the start and stops at the first match, so if two rows shared a name the
// later one could not be reached from here. The result points into the shared list: the caller
// does not own it and must not delete it.
const FunctionDef* FunctionCatalogue::find(QStringView name) {
    for (const FunctionDef& def : entries()) {
        // The comparison is exact, so "sum" or "SUM(" finds nothing. The caller has to upper-case
        // the name and cut off anything after it.
        if (def.name == name)
            return &def;
    }
    // An expected outcome and not only a sign of a mistyped name, as the evaluator also has
    // functions without an entry. Callers have to check for null before reading the definition.
    return nullptr;
}

// Returns copies, so the caller may reorder or trim the result without touching the catalogue. The
// copies keep their ids, and a row can still be matched to its entry. Catalogue order is not
// grouped strictly: for Math, the database functions from DSUM on come last because their rows
// stand at the end of the table.
QList<FunctionDef> FunctionCatalogue::filtered(const QString& searchText, FunctionCategory category) {
    // Names in the table are upper-case, so converting the search text once lets each name be
    // tested with a plain case-sensitive search: "sumif" becomes "SUMIF" and matches both SUMIF
    // and SUMIFS.
    const QString upper = searchText.toUpper();
    QList<FunctionDef> out;
    for (const FunctionDef& def : entries()) {
        // The group is tested first because it is a cheap comparison that spares the text searches
        // for entries of other groups.
        if (category != FunctionCategory::All && def.category != category)
            continue;
        // An entry is dropped only if both its name and its description fail to match. "loan"
        // occurs in no name, yet it finds PMT through its description. An empty search text skips
        // both tests and keeps the whole group.
        if (!searchText.isEmpty() && !def.name.contains(upper) &&
            !def.description.contains(searchText, Qt::CaseInsensitive))
            continue;
        // The texts inside the definition are implicitly shared, so this copy does not duplicate
        // their characters.
        out.append(def);
    }
    return out;
}

// Makes the enumerators from their numbers, which works because FunctionCategory counts from 0
// without gaps. All is 0 and so comes first.
QList<FunctionCategory> FunctionCatalogue::categories() {
    QList<FunctionCategory> out;
    for (int i = 0; i < int(std::size(kCategoryNames)); ++i)
        out.append(FunctionCategory(i));
    return out;
}

// Gives the same fixed text that categoryFromName() accepts, so a group can be turned into its
// name and back without loss.
QString FunctionCatalogue::categoryName(FunctionCategory category) {
    // The index is not checked, so the argument must be a declared enumerator. A number cast to
    // FunctionCategory has to lie in 0 to 8 before it gets here.
    return QString::fromUtf16(kCategoryNames[int(category)]);
}

// The reverse of categoryName(): the position at which the name is found is the enumerator's
// number, so "Text", found at 3, gives FunctionCategory::Text.
std::optional<FunctionCategory> FunctionCatalogue::categoryFromName(QStringView name) {
    for (int i = 0; i < int(std::size(kCategoryNames)); ++i) {
        // Wrapping the literal in a view makes this compare characters rather than addresses, and
        // without building a QString for each name.
        if (name == QStringView(kCategoryNames[i]))
            return FunctionCategory(i);
    }
    // An unknown name gives nothing instead of All, so the caller can tell it from a real "All"
    // and choose its own default.
    return std::nullopt;
}
