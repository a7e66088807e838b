#pragma once
// Messages of the language files with values put into them. One rule for every window: "%%" is a
// percent sign, "%s" takes the next value when it is a text and "%d" when it is a number; a
// conversion without a value of its kind, and any other "%", stays as written, so a translation
// with one conversion too many shows it instead of losing words.

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

class TMessageArg {
  public:
    TMessageArg(std::string_view text) : text_(text) {}
    TMessageArg(const std::string& text) : text_(text) {}
    TMessageArg(const char* text) : text_(text) {}
    template <std::integral N>
    requires(!std::same_as<N, bool> && !std::same_as<N, char>) TMessageArg(N number)
        : text_(std::to_string(number)), number_(true) {}

    const std::string& Text() const { return text_; }
    bool IsNumber() const { return number_; }

  private:
    std::string text_;
    bool number_ = false;
};

std::string FormatMessageText(std::string_view format, std::span<const TMessageArg> values);
inline std::string FormatMessageText(std::string_view format, std::initializer_list<TMessageArg> values) {
    return FormatMessageText(format, std::span<const TMessageArg>(values.begin(), values.size()));
}
