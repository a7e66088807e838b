#pragma once
// Awkward profile files and what the profile functions give for them. The native test checks our
// reader against the expectations; under Wine the same files are checked against the platform.

#include <string>
#include <vector>

struct TProfileQuery {
    std::string section;
    std::string key;
    std::string expected; // with the default "<def>"
};

struct TProfileCase {
    std::string name;
    std::string text;
    std::vector<TProfileQuery> queries;
    std::vector<std::string> sections;                                  // SectionNames
    std::vector<std::pair<std::string, std::vector<std::string>>> keys; // KeyNames per section
};

inline const std::string kDef = "<def>";

// Enough names for the reader's index to wrap around and collide: 130 keys of 64 names that
// differ only in case, a second section of the same name and one of a longer name.
inline TProfileCase ManyNamesCase() {
    TProfileCase c{"many_names", "[Big]\n", {}, {"Big", "big", "BIG2"}, {}};
    std::vector<std::string> names;
    for (int i = 0; i < 130; ++i) {
        names.push_back((i % 2 ? "KEY" : "key") + std::to_string(i % 64));
        c.text += names.back() + "=" + std::to_string(i) + "\n";
    }
    c.text += "[big]\nkey0=late\n[BIG2]\nx=1\n";
    c.queries = {{"BIG", "KEY0", "0"}, {"big", "key63", "63"}, {"Big", "Key64", kDef},
                 {"big", "kEy5", "5"}, {"BIG2", "X", "1"},     {"Big", "x", kDef}};
    c.keys = {{"big", names}, {"Big2", {"x"}}};
    return c;
}

inline std::vector<TProfileCase> ProfileCases() {
    using namespace std::string_literals;
    return {
        ManyNamesCase(),
        {"plain_crlf",
         "[S]\r\na=1\r\nb=2\r\n",
         {{"S", "a", "1"}, {"S", "b", "2"}, {"S", "c", kDef}},
         {"S"},
         {{"S", {"a", "b"}}}},
        {"lf_only_no_final_newline",
         "[S]\na=1\nb=2",
         {{"S", "a", "1"}, {"S", "b", "2"}},
         {"S"},
         {{"S", {"a", "b"}}}},
        {"case_ignored",
         "[Mixed]\nKey=v\n",
         {{"mixed", "KEY", "v"}, {"MIXED", "key", "v"}},
         {"Mixed"},
         {{"mixed", {"Key"}}}},
        {"blanks_trimmed",
         "  [S]  \n  a  =   x y  \t\n\tb\t=\t\n",
         {{"S", "a", "x y"}, {"S", " a ", "x y"}, {" S ", "a", "x y"}, {"S", "b", ""}},
         {"S"},
         {{"S", {"a", "b"}}}},
        {"first_key_wins",
         "[S]\na=x\nb=y\na=z\n",
         {{"S", "a", "x"}, {"S", "b", "y"}},
         {"S"},
         {{"S", {"a", "b", "a"}}}},
        {"duplicate_sections",
         "[S]\na=1\n[T]\nt=0\n[s]\na=2\nb=3\n",
         {{"S", "a", "1"}, {"S", "b", kDef}, {"T", "t", "0"}},
         {"S", "T", "s"},
         {{"S", {"a"}}, {"s", {"a"}}}},
        {"quotes",
         "[S]\nd=\"quoted\"\ns='single'\nm=\"mixed'\no=\"\nt=\"\"\ni=a\"b\"\nl=\"lead\n",
         {{"S", "d", "quoted"},
          {"S", "s", "single"},
          {"S", "m", "\"mixed'"},
          {"S", "o", "\""},
          {"S", "t", ""},
          {"S", "i", "a\"b\""},
          {"S", "l", "\"lead"}},
         {"S"},
         {{"S", {"d", "s", "m", "o", "t", "i", "l"}}}},
        {"comments_and_odd_lines",
         "; top\n[S]\n;c=1\n# h=2\nplain line\na=1\n=empty name\n=second\nb=2\n",
         {{"S", ";c", "1"},
          {"S", "# h", "2"},
          {"S", "plain line", kDef},
          {"S", "a", "1"},
          {"S", "b", "2"},
          {"S", "", "empty name"},
          {"S", " ", "empty name"}},
         {"S"},
         {{"S", {"# h", "a"}}}}, // the "=..." line ends the list of names
        {"header_without_bracket",
         "[S]\na=1\n[T\nb=2\n[U=3\n",
         {{"S", "a", "1"}, {"S", "b", "2"}, {"S", "[U", "3"}, {"T", "b", kDef}},
         {"S"},
         {{"S", {"a", "b", "[U"}}}},
        {"header_odd",
         "[A]b]tail\nk=1\n[]\nx=2\n[ P ]\ny=3\n",
         {{"A]b", "k", "1"}, {"A", "k", kDef}, {"", "x", kDef}, {" P ", "y", "3"}, {"p", "y", "3"}},
         {"A]b", "P"},
         {{" P ", {}}, {"P", {"y"}}, {"", {}}}},
        {"keys_before_any_section",
         "k=0\n[S]\na=1\n",
         {{"", "k", "0"}, {" ", "k", "0"}, {"S", "a", "1"}, {"S", "k", kDef}},
         {"S"},
         {{"S", {"a"}}, {"", {"k"}}}},
        {"value_with_equals",
         "[S]\na=b=c\n x = = y \n",
         {{"S", "a", "b=c"}, {"S", "x", "= y"}},
         {"S"},
         {{"S", {"a", "x"}}}},
        {"bare_cr_ends_a_line",
         "[S]\ra=1\rb=2\r\n[T]\nc=3\r\r\n",
         {{"S", "a", "1"}, {"S", "b", "2"}, {"T", "c", "3"}},
         {"S", "T"},
         {{"S", {"a", "b"}}, {"T", {"c"}}}},
        {"ctrl_z_and_tabs", "[S]\x1a\n\ta=\x1a v \x1a\n\x1a", {{"S", "a", "v"}}, {"S"}, {{"S", {"a"}}}},
        {"empty_file", "", {{"S", "a", kDef}}, {}, {{"S", {}}}},
        {"utf8_bom", "\xEF\xBB\xBF[S]\na=1\n", {{"S", "a", "1"}}, {"S"}, {{"S", {"a"}}}},
        {"high_bytes",
         "[S]\na=\xC0\xE0\xFF \xA0\n\xE9=acute\n",
         {{"S", "a", "\xC0\xE0\xFF \xA0"}, {"S", "\xE9", "acute"}},
         {"S"},
         {{"S", {"a", "\xE9"}}}},
        {"long_value",
         "[S]\nlong=" + std::string(5000, 'x') + "\nafter=1\n",
         {{"S", "long", std::string(5000, 'x')}, {"S", "after", "1"}},
         {"S"},
         {{"S", {"long", "after"}}}},
        {"key_without_value_line", "[S]\nonly\nonly=1\n", {{"S", "only", kDef}}, {"S"}, {{"S", {"only"}}}},
        {"embedded_nul",
         "[S]\na=x\0y\nb\0c=2\n"s,
         {{"S", "a", "x"}, {"S", "b", "2"}},
         {"S"},
         {{"S", {"a", "b"}}}},
        {"many_blank_lines", "\n\n\r\n[S]\n\n\n\na=1\n\n", {{"S", "a", "1"}}, {"S"}, {{"S", {"a"}}}},
    };
}
