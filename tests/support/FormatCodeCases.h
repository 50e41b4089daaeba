#pragma once

// Numbers under format codes as stored files carry them, and the text other
// spreadsheet programs show for each (English marks). Cells and TEXT() share
// the one display path, so both are held to this table.
struct FormatCodeCase {
    const char* value;
    const char* code;
    const char* expected;
};

inline constexpr FormatCodeCase kFormatCodeCases[] = {
    // Zero padding, scaling commas, escapes and percent decimals.
    {"42", "000000", "000042"},
    {"0.001", "00.00", "00.00"},
    {"1234567", "#,##0,\"K\"", "1,235K"},
    {"1234567", "0.0,,", "1.2"},
    {"1234567", "#,##0.0,,\\M", "1.2M"},
    {"1234.5", "0.00\\%", "1234.50%"},
    {"0.12345", "0.000%", "12.345%"},
    {"5551234", "000-0000", "555-1234"},
    // Conditions choose the section; the section after them takes the rest.
    {"5", "[>=100]\"big\";\"small\"", "small"},
    {"500", "[>=100]\"big\";\"small\"", "big"},
    {"5551234", "[<=9999999]###-####;(###) ###-####", "555-1234"},
    {"5551234567", "[<=9999999]###-####;(###) ###-####", "(555) 123-4567"},
    {"12345", "[<1000]0;0.0,\\K", "12.3K"},
    {"12", "[<1000]0;0.0,\\K", "12"},
    // With a condition on the first section only, the second takes the
    // negative numbers and the third the rest; with two sections, the second
    // takes all the first refuses. No section that applies: General.
    {"5", "[>=100]\"big\";0.0;\"z\"", "z"},
    {"0", "[>=100]\"big\";0.0;\"z\"", "z"},
    {"5000", "[<=10]0.0;0.00;\"other\"", "other"},
    {"-150", "[<=10]0.0;0.00", "-150.0"},
    {"150", "[<=10]0.0;0.00", "150.00"},
    {"5", "[<0]0.00", "5"},
    {"0", "[<0]0.00;[>0]0.00", "0"},
    {"5", "[>=100]0.0;[<=-100]-0.0", "5"},
    // A negative number shown by a section chosen for it through a condition
    // gets no minus of its own: the second section, or a first whose
    // condition only negative numbers meet.
    {"-5", "[Red][<0]0.00;[Blue][>0]0.00;0.00", "5.00"},
    {"-5", "[<0]\"neg \"0;\"pos \"0", "neg 5"},
    {"-5", "[>=100]\"big\";0.0;\"z\"", "5.0"},
    {"-5", "[<-10]0.00;0.00", "5.00"},
    {"-150", "[>-10]0.00;0.00", "150.00"},
    {"-5", "[>0]0.00;[<0]0.00", "5.00"},
    {"-5", "[<0]0.00", "5.00"},
    {"-5", "[>-10]0.00;0.00", "-5.00"},
    {"-5", "[<10]0.00;0.00", "-5.00"},
    {"-5", "[<=10]0.0;0.00;\"other\"", "-5.0"},
    // A section chosen for negative numbers writes its own sign, or none.
    {"-1234.5", "0;0;", "1235"},
    {"0", "0;0;", ""},
    {"-1234.5", "\\$#,##0.00;\"($\"#,##0.00\\)", "($1,234.50)"},
    {"-0.05", "0.0%;\\(0.0%\\)", "(5.0%)"},
    {"-42", "#,##0;\\(#,##0\\)", "(42)"},
    {"-7", "0;[RED]0", "7"},
    {"-1234.5", "#,##0.0", "-1,234.5"},
    {"-0.001", "0.00", "0.00"},
    // A whole part of 0 shows only where a "0" asks for it.
    {"0.11", "#.00", ".11"},
    {"-0.11", "#.00", "-.11"},
    {"0.11", "#,###.00", ".11"},
    {"12.5", "#.00", "12.50"},
    {"0.5", "#", "1"},
    {"0", "#,##0", "0"},
    // Fractions: improper without a whole part, and fixed denominators. A "?"
    // is a blank where a digit is missing, and a whole number keeps the
    // fraction's room blank, so a column's fractions line up.
    {"2.5", "?/?", "5/2"},
    {"2", "?/?", "2/1"},
    {"1.3", "# ?/8", "1 2/8"},
    {"1.97", "# ?/8", "2   "},
    {"0.3", "?/10", "3/10"},
    {"1.25", "0 ?/4", "1 1/4"},
    {"0.75", "0 ?/4", "0 3/4"},
    {"1.5", "# ?/?", "1 1/2"},
    {"-1.5", "# ?/?", "-1 1/2"},
    {"3", "# ?/?", "3    "},
    {"0", "# ?/?", "0    "},
    {"0.01", "# ?/?", "0    "},
    {"0.5", "?\?/??", " 1/2 "},
    {"0.5", "0 ?\?/??", "0  1/2 "},
    {"5.125", "# ?\?/??", "5  1/8 "},
    {"5.125", "# #/#", "5 1/8"},
    // Any date or time code.
    {"45000.5", "m/d", "3/15"},
    {"45000", "d-mmm", "15-Mar"},
    {"45000.75", "m/d h:mm", "3/15 18:00"},
    {"0.5", "[ss]", "43200"},
    {"0.5", "[mm]", "720"},
    {"5551234", "###-####", "555-1234"},
    // A time of day shows for zero, negative and large numbers alike (the
    // time of the day the number falls in); a time elapsed before zero has a
    // minus; a section for negative numbers shows the magnitude.
    {"0", "h:mm", "0:00"},
    {"0", "hh:mm:ss", "00:00:00"},
    {"0", "h:mm AM/PM", "12:00 AM"},
    {"-0.25", "h:mm", "18:00"},
    {"-1.25", "h:mm:ss", "18:00:00"},
    {"-0.0001", "h:mm:ss", "23:59:51"},
    {"3000000.5", "h:mm:ss", "12:00:00"},
    {"-0.25", "h:mm;h:mm", "6:00"},
    {"-0.25", "h:mm;\"neg \"h:mm", "neg 6:00"},
    {"0", "[h]:mm", "0:00"},
    {"-1.5", "[h]:mm", "-36:00"},
    {"-0.5", "[h]:mm:ss", "-12:00:00"},
    {"-0.5", "[mm]:ss", "-720:00"},
    {"-1", "[ss]", "-86400"},
    {"-0.5", "[h]:mm;h:mm", "12:00"},
    // The minus stays once the time is a second or more, whatever units show.
    {"-0.001", "[h]", "-0"},
    {"-0.0001", "[h]:mm", "-0:00"},
    {"-0.0001", "[mm]", "-00"},
    {"-0.000001", "[h]:mm", "0:00"},
    {"-0.000001", "[ss]", "00"},
    // Zero and the numbers below it are days counted back from 30 December
    // 1899, a time of the day beside them.
    {"0", "yy", "99"},
    {"-0", "yyyy", "1899"},
    {"0", "mmm d", "Dec 30"},
    {"-1", "mm/dd/yy", "12/29/99"},
    {"-0.25", "yyyy-mm-dd hh:mm", "1899-12-29 18:00"},
    {"-36522", "d-mmm-yyyy", "1-Jan-1800"},
    {"-1", "yyyy;yyyy", "1899"},
    // General: at most 15 digits, no trailing zeros, exponents from 1E+15 up
    // (but for whole numbers below 2^53, which are exact) and below 0.0001,
    // however the number was written.
    {"167787.22000000067", "General", "167787.220000001"},
    {"336443120.0", "General", "336443120"},
    {"1e15", "General", "1000000000000000"},
    {"-1e15", "General", "-1000000000000000"},
    {"1000000000000001", "General", "1000000000000001"},
    {"1e16", "General", "1E+16"},
    {"1000000000000000.5", "General", "1E+15"},
    {"1e-7", "General", "1E-07"},
    {"1e100", "General", "1E+100"},
    {"-5", "General;General", "5"},
    // Halves round away from zero on the decimal value.
    {"2.5", "0", "3"},
    {"1.005", "0.00", "1.01"},
    {"-0.125", "0.00;(0.00)", "(0.13)"},
};
