// The places of the four maps.
#include "language/language.h"

// Maps 2 and 3 show the same pictures and places but start different
// scripts; only map 1's places close behind their flags.
const MapTable map_tables[map_count] = {
    {8,
     4,
     {{400, 90, 460, 150, 9, 11, "s_03.kvo"},
      {565, 120, 625, 180, 10, 12, "s_04.kvo"},
      {465, 155, 525, 215, 11, 13, "s_02.kvo"},
      {660, 330, 720, 390, 12, 14, "s_05.kvo"}}},
    {13,
     3,
     {{465, 155, 525, 215, 14, -1, "s_07.kvo"},
      {330, 265, 390, 325, 15, -1, "s_08.kvo"},
      {660, 330, 720, 390, 16, -1, "s_09.kvo"}}},
    {13,
     3,
     {{465, 155, 525, 215, 14, -1, "s_11.kvo"},
      {330, 265, 390, 325, 15, -1, "s_12.kvo"},
      {660, 330, 720, 390, 16, -1, "s_13.kvo"}}},
    {17,
     5,
     {{465, 155, 525, 215, 18, -1, "s_16.kvo"},
      {205, 220, 265, 280, 19, -1, "s_17.kvo"},
      {330, 265, 390, 325, 20, -1, "s_18.kvo"},
      {520, 290, 580, 350, 21, -1, "s_19.kvo"},
      {660, 330, 720, 390, 22, -1, "s_20.kvo"}}},
};
