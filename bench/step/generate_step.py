#!/usr/bin/env python3
"""Writes a STEP model of N annotations and V saved views, for the scale bench (scale.sh).

    generate_step.py N V OUT [--common=C] [--no-pmi-model | --pmi-list=L]

One part (product, definition, shape and its shape representation) and N annotations, each a
DRAUGHTING_CALLOUT holding one ANNOTATION_CURVE_OCCURRENCE of its own two-point polyline. Three
annotations in four present a semantic element through a DRAUGHTING_MODEL_ITEM_ASSOCIATION, on a
shape aspect of the part of their own, so that the mapping's labels and member lists are used:
annotation i is, by i mod 4,

    0  a flatness tolerance, magnitude 0.01 .. 0.10     list B, "flatness 0.03 (fcf i)"
    1  a dimensional size with a nominal value           list A, "thickness 17 (dim i)"
    2  a datum, letters A..Z in turn                     list C, "datum C (datum i)"
    3  a note: no association                            list D, "note i"

V views, each a DRAUGHTING_MODEL holding a CAMERA_MODEL_D3 (its own placement and VIEW_VOLUME)
first, then the callouts it presents: the first C annotations (the common ones, C = min(--common,
N), default 3) in every view, and each later annotation i in view i mod V. View v therefore
presents C + |{i >= C : i mod V == v}| annotations. As real models do, a draughting model
without a camera ("pmi") lists every callout; --no-pmi-model leaves it out, and --pmi-list=L
writes as many such models as it takes, each listing L callouts at most (the same entities in
shorter lists: the library's read of one entity takes a time that grows faster than its list).

The file gives its own counts, which the runner checks: a "pmi validation property" of each
view's draughting model ("number of annotations" that view presents) and one of the part's
shape (N). The text is the same for the same arguments: no date, no randomness. The header's
FILE_NAME carries OUT's base name only.

A summary line goes to standard output: "N V C PRESENTED_MIN PRESENTED_MAX ENTITIES BYTES".
"""

import argparse
import os
import sys


class Writer:
    """Numbers the entities in the order they are written: #1, #2, ..."""

    def __init__(self, out):
        self.out = out
        self.count = 0

    def add(self, text):
        self.count += 1
        self.out.write("#%d=%s;\n" % (self.count, text))
        return self.count


def refs(numbers):
    return "(" + ",".join("#%d" % n for n in numbers) + ")"


def presented_by_view(n, v, common):
    """The annotations (0-based) each view presents, in the order the view lists them."""
    views = [list(range(common)) for _ in range(v)]
    for i in range(common, n if v else 0):
        views[i % v].append(i)
    return views


def write_model(out, name, n, v, common, pmi_model, pmi_list=0):
    w = Writer(out)
    out.write("ISO-10303-21;\nHEADER;\n")
    out.write("FILE_DESCRIPTION(('generated: %d annotations, %d views, %d common'),'2;1');\n"
              % (n, v, common))
    out.write("FILE_NAME('%s','2026-01-01T00:00:00',(''),(''),'','','');\n" % name)
    out.write("FILE_SCHEMA(('AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF "
              "{ 1 0 10303 442 1 1 4 }'));\nENDSEC;\nDATA;\n")

    # Contexts and units.
    app = w.add("APPLICATION_CONTEXT('managed model based 3d engineering')")
    w.add("APPLICATION_PROTOCOL_DEFINITION('international standard',"
          "'ap242_managed_model_based_3d_engineering',2014,#%d)" % app)
    product_context = w.add("PRODUCT_CONTEXT('',#%d,'mechanical')" % app)
    definition_context = w.add("PRODUCT_DEFINITION_CONTEXT('part definition',#%d,'design')" % app)
    length = w.add("(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.))")
    angle = w.add("(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.))")
    solid = w.add("(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT())")
    uncertainty = w.add("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#%d,"
                        "'distance_accuracy_value','')" % length)
    context = w.add("(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#%d))"
                    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#%d,#%d,#%d))REPRESENTATION_CONTEXT('','3D'))"
                    % (uncertainty, length, angle, solid))
    origin = w.add("CARTESIAN_POINT('',(0.,0.,0.))")
    z = w.add("DIRECTION('',(0.,0.,1.))")
    x = w.add("DIRECTION('',(1.,0.,0.))")
    placement = w.add("AXIS2_PLACEMENT_3D('',#%d,#%d,#%d)" % (origin, z, x))

    # The part.
    product = w.add("PRODUCT('plate','plate','',(#%d))" % product_context)
    formation = w.add("PRODUCT_DEFINITION_FORMATION('','',#%d)" % product)
    definition = w.add("PRODUCT_DEFINITION('design','',#%d,#%d)" % (formation, definition_context))
    shape = w.add("PRODUCT_DEFINITION_SHAPE('','',#%d)" % definition)
    shape_rep = w.add("SHAPE_REPRESENTATION('plate shape',(#%d),#%d)" % (placement, context))
    w.add("SHAPE_DEFINITION_REPRESENTATION(#%d,#%d)" % (shape, shape_rep))

    # The presentation style every occurrence shares.
    font = w.add("DRAUGHTING_PRE_DEFINED_CURVE_FONT('continuous')")
    colour = w.add("DRAUGHTING_PRE_DEFINED_COLOUR('black')")
    curve_style = w.add("CURVE_STYLE('',#%d,POSITIVE_LENGTH_MEASURE(0.1),#%d)" % (font, colour))
    style = w.add("PRESENTATION_STYLE_ASSIGNMENT((#%d))" % curve_style)

    # The draughting model the associations name: written after the annotations (a forward
    # reference, as real files make), its number known only then; the associations are written
    # last for that reason.
    callouts = []
    semantic = []  # (element, callout) per annotation that presents one
    for i in range(n):
        kind = i % 4
        p1 = w.add("CARTESIAN_POINT('',(%d.,0.,0.))" % i)
        p2 = w.add("CARTESIAN_POINT('',(%d.,1.,0.))" % i)
        polyline = w.add("POLYLINE('',(#%d,#%d))" % (p1, p2))
        label = ("fcf", "dim", "datum", "note")[kind]
        occurrence = w.add("ANNOTATION_CURVE_OCCURRENCE('%s %d',(#%d),#%d)"
                           % (label, i, style, polyline))
        callout = w.add("DRAUGHTING_CALLOUT('callout %d',(#%d))" % (i, occurrence))
        callouts.append(callout)
        if kind == 3:
            continue
        aspect = w.add("SHAPE_ASPECT('face %d','',#%d,.T.)" % (i, shape))
        if kind == 0:
            magnitude = w.add("LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.%02d),#%d)"
                              % (i // 4 % 10 + 1, length))
            element = w.add("FLATNESS_TOLERANCE('flatness %d','',#%d,#%d)"
                            % (i, magnitude, aspect))
        elif kind == 1:
            element = w.add("DIMENSIONAL_SIZE(#%d,'thickness')" % aspect)
            value = w.add("(LENGTH_MEASURE_WITH_UNIT()MEASURE_REPRESENTATION_ITEM()"
                          "MEASURE_WITH_UNIT(POSITIVE_LENGTH_MEASURE(%d.),#%d)"
                          "REPRESENTATION_ITEM('nominal value'))" % (i // 4 % 50 + 1, length))
            dimension_rep = w.add("SHAPE_DIMENSION_REPRESENTATION('',(#%d),#%d)"
                                  % (value, context))
            w.add("DIMENSIONAL_CHARACTERISTIC_REPRESENTATION(#%d,#%d)" % (element, dimension_rep))
        else:
            element = w.add("DATUM('datum %d','',#%d,.F.,'%s')"
                            % (i, shape, chr(ord("A") + i // 4 % 26)))
        semantic.append((element, callout))

    pmi = None
    if pmi_model:
        step = pmi_list if pmi_list > 0 else max(1, n)
        for first in range(0, max(1, n), step):
            model = w.add("DRAUGHTING_MODEL('pmi',%s,#%d)"
                          % (refs(callouts[first:first + step]), context))
            pmi = pmi if pmi is not None else model

    views = presented_by_view(n, v, common)
    view_models = []
    for number, presented in enumerate(views):
        eye = w.add("CARTESIAN_POINT('',(0.,0.,%d.))" % (100 + number))
        camera_place = w.add("AXIS2_PLACEMENT_3D('',#%d,#%d,#%d)" % (eye, z, x))
        box = w.add("PLANAR_BOX('',100.,100.,#%d)" % camera_place)
        volume = w.add("VIEW_VOLUME(.CENTRAL.,#%d,1.,0.,.F.,10.,.F.,.T.,#%d)" % (eye, box))
        camera = w.add("CAMERA_MODEL_D3('view %d',#%d,#%d)" % (number + 1, camera_place, volume))
        model = w.add("DRAUGHTING_MODEL('view %d',%s,#%d)"
                      % (number + 1, refs([camera] + [callouts[a] for a in presented]), context))
        view_models.append((model, len(presented)))

    # The associations name the first "pmi" model, else the first view's (the mapping reads the
    # element and the callout only, not which draughting model the association names).
    holder = pmi if pmi is not None else (view_models[0][0] if view_models else None)
    if holder is not None:
        for element, callout in semantic:
            w.add("DRAUGHTING_MODEL_ITEM_ASSOCIATION('','',#%d,#%d,#%d)"
                  % (element, holder, callout))

    # The file's own counts.
    def count_of(target, count):
        item = w.add("INTEGER_REPRESENTATION_ITEM('number of annotations',%d.)" % count)
        prop = w.add("PROPERTY_DEFINITION('pmi validation property','',#%d)" % target)
        rep = w.add("REPRESENTATION('',(#%d),#%d)" % (item, context))
        w.add("PROPERTY_DEFINITION_REPRESENTATION(#%d,#%d)" % (prop, rep))

    for model, count in view_models:
        count_of(model, count)
    count_of(shape, n)

    out.write("ENDSEC;\nEND-ISO-10303-21;\n")
    sizes = [len(p) for p in views] or [0]
    return min(sizes), max(sizes), w.count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("annotations", type=int)
    parser.add_argument("views", type=int)
    parser.add_argument("out")
    parser.add_argument("--common", type=int, default=3,
                        help="annotations every view presents (default 3)")
    parser.add_argument("--no-pmi-model", action="store_true",
                        help="no draughting model without a camera listing every callout")
    parser.add_argument("--pmi-list", type=int, default=0,
                        help="the camera-less models list at most L callouts each (default: "
                             "one lists all)")
    args = parser.parse_args()
    if args.annotations < 0 or args.views < 0 or args.common < 0 or args.pmi_list < 0:
        parser.error("the counts must not be negative")
    common = min(args.common, args.annotations)
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        low, high, entities = write_model(out, os.path.basename(args.out), args.annotations,
                                          args.views, common, not args.no_pmi_model,
                                          args.pmi_list)
    print("%d %d %d %d %d %d %d" % (args.annotations, args.views, common, low, high, entities,
                                    os.path.getsize(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
