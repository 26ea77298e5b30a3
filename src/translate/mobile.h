#pragma once

#include "translate/row.h"

// Countries, networks, time zones and locations of 3GPP networks.
namespace marrowgate::translate {

TextTranslator threeGppMccString, threeGppMncString;
UintTranslator threeGppTimezone;
BytesTranslator threeGppUli;

inline constexpr Row kMobileRows[] = {
    {17, On<threeGppMccString>},
    {19, On<threeGppMncString>},
    {22, On<threeGppTimezone>},
    {23, On<threeGppUli>},
};

}  // namespace marrowgate::translate
