#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// The words of a meter played as a script, one word a second, for the tests of what reads the
// boxes on 时钟2's ticks (the clock's conditions, the alarms): lists of words, repeated and
// joined.
namespace pemvora::history {

inline std::vector<std::string> words(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

inline std::vector<std::string> repeat(const char* word, std::size_t times) {
    return std::vector<std::string>(times, word);
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace pemvora::history
