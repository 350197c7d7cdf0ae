// What the import takes from a STEP model, in the runner's terms and without Open CASCADE's
// types: the product definitions and their usages, the annotations, the saved views. Every
// entity is named by its instance number in the file ("#N").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qovscene::step {

// A product definition: a part, or an assembly when some usage places a product in it.
struct Definition {
  int entity = 0;
  std::string name;       // the product's name
  std::string shapeName;  // the name of its shape representation, if it has one
  bool shaped = false;    // the file gives it a shape representation (named or not)
};

// A usage of one product definition in another (a component of an assembly).
struct Usage {
  int entity = 0;
  std::size_t parent = 0;  // index into definitions
  std::size_t child = 0;
  std::string name;  // the usage's name, else its id
};

// The member list an annotation goes to: dimensions, geometric tolerances, datums and datum
// targets, and the rest.
enum class Kind { Dimension = 0, Tolerance = 1, Datum = 2, Other = 3 };

// A presentation that a view can show: a draughting callout, or an annotation occurrence
// outside any callout.
struct Annotation {
  int entity = 0;
  std::string alias;  // the name of what it presents, else its own name
  Kind kind = Kind::Other;
  long definition = -1;  // the product definition it annotates, when the file says; else -1
  // The usages (indexes into usages) from that definition, an assembly, down to the one placed
  // instance it annotates, each placing the next one's parent; empty when it annotates the
  // definition's own shape, wherever that is placed.
  std::vector<std::size_t> path{};
};

// A saved view: a draughting model that holds a camera model.
struct View {
  int entity = 0;                      // the draughting model
  std::string name;                    // as the file gives it (empty when it gives none)
  std::vector<std::size_t> presented;  // indexes into annotations, each once, in listed order
  long counted = -1;  // the file's own count of the view's annotations; -1 when it gives none
};

// An entity the import leaves out, and why.
struct LeftOut {
  int entity = 0;
  std::string reason;
};

struct StepModel {
  std::vector<Definition> definitions;
  std::vector<Usage> usages;
  std::vector<Annotation> annotations;
  std::vector<View> views;  // in the file's order of their draughting models
  std::size_t cameras = 0;  // every camera model of the file
  std::vector<LeftOut> camerasWithoutView;
  std::vector<LeftOut> failed;  // entities the reader's model could not give
  // The file's own count of its annotations, given to its one product's shape; -1 when the file
  // gives none, or holds more than one product.
  long annotationsCounted = -1;
};

}  // namespace qovscene::step
