// The scenario played when no file is given, in the scenario file format.
//
// A car with a body, a frame and two instances of one wheel. Three representations carry sets:
// the body's (every list used, one hidden annotation), the rim's (a disabled set) and the
// tyre's, whose sets are kept at its two occurrences and so are found only the occurrence way.
// The frame carries none. Every level is navigated through references, so no occurrence-way
// level has a product child and no failure report is due.
#include "BuiltIn.h"

namespace qovscene {

const char* BuiltInScenarioText() {
  return R"json({
  "name": "car",
  "description": "Two levels, a wheel instantiated twice, sets found both ways.",
  "root": "Car",
  "products": [
    {
      "name": "Car",
      "instances": [
        { "name": "wheel.1", "of": "Wheel" },
        { "name": "wheel.2", "of": "Wheel" }
      ],
      "representations": [
        { "name": "body.1", "of": "Body" },
        { "name": "frame.1", "of": "Frame" }
      ]
    },
    {
      "name": "Wheel",
      "representations": [
        { "name": "rim.1", "of": "Rim" },
        { "name": "tyre.1", "of": "Tyre" }
      ]
    }
  ],
  "representations": [
    {
      "name": "Body",
      "sets": [
        {
          "uuid": "5f0c1a2e-body-notes",
          "alias": "Body notes",
          "members": {
            "A": [
              { "uuid": "5f0c1a2e-datum-a", "alias": "Datum A" },
              { "uuid": "5f0c1a2e-flatness", "alias": "Flatness 0.2", "shown": false }
            ],
            "B": [ { "uuid": "5f0c1a2e-paint", "alias": "Paint note" } ],
            "C": [ { "uuid": "5f0c1a2e-length", "alias": "Length 4200" } ],
            "D": [ { "uuid": "5f0c1a2e-weld", "alias": "Weld W1" } ]
          }
        }
      ]
    },
    { "name": "Frame" },
    {
      "name": "Rim",
      "sets": [
        {
          "uuid": "7a91d3c4-rim-tolerances",
          "alias": "Rim tolerances",
          "enable": false,
          "members": {
            "A": [ { "uuid": "7a91d3c4-runout", "alias": "Runout 0.5" } ],
            "B": [ { "uuid": "7a91d3c4-bore", "alias": "Bore 57.1", "shown": false } ],
            "C": [ { "uuid": "7a91d3c4-offset", "alias": "Offset 35" } ],
            "D": [ { "uuid": "7a91d3c4-balance", "alias": "Balance mark" } ]
          }
        }
      ]
    },
    {
      "name": "Tyre",
      "way": "occurrence",
      "sets": [
        {
          "uuid": "c2e8b610-tyre-front",
          "alias": "Tyre front",
          "at": "Car/wheel.1/tyre.1",
          "members": {
            "A": [ { "uuid": "c2e8b610-pressure-f", "alias": "Pressure 2.2 bar" } ],
            "D": [ { "uuid": "c2e8b610-tread-f", "alias": "Tread depth", "shown": false } ]
          }
        },
        {
          "uuid": "c2e8b610-tyre-rear",
          "alias": "Tyre rear",
          "at": "Car/wheel.2/tyre.1",
          "owner": "site",
          "members": {
            "B": [ { "uuid": "c2e8b610-pressure-r", "alias": "Pressure 2.4 bar" } ],
            "C": [ { "uuid": "c2e8b610-dot-code", "alias": "DOT code" } ]
          }
        }
      ]
    }
  ],
  "changes": [
    { "hide": "5f0c1a2e-datum-a" },
    { "show": "5f0c1a2e-flatness" },
    { "enable": "7a91d3c4-rim-tolerances" },
    { "disable": "c2e8b610-tyre-front" },
    { "hide": "c2e8b610-tyre-rear" }
  ]
})json";
}

}  // namespace qovscene
