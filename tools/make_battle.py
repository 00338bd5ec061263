#!/usr/bin/env python3
"""Writes the battle scene, its templates and animation controllers as JSON under assets/.

The battle content is data; this script is how we author it so that twenty levels, their armies
and every template stay consistent. Run it after changing the content, then commit its output:
    python3 tools/make_battle.py
To see whether the committed files are still what it writes (the test command does):
    python3 tools/make_battle.py --check
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # the check runs in the source tree: leave no cache folder in it
from content_check import run  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Side colours chosen to stay apart for colour-blind players on every ground: a bright blue
# (blue survives the red-green deficiencies) against a dark crimson (darker than any ground, so it
# reads by lightness where its hue is lost). Each side also has a shape of its own on the head:
# a white crest for the troops, black horns for the enemies. These four are written to
# assets/sides.json as well: the renderer is built with them, to swap exactly these colours for
# the colour-blind palette.
BLUE = [0.16, 0.47, 1.0, 1]
BLUE_DARK = [0.08, 0.24, 0.66, 1]
ORANGE = [0.70, 0.07, 0.13, 1]  # the enemy's colour (crimson); the name stays for the content's history
ORANGE_DARK = [0.36, 0.03, 0.07, 1]
CREST = [0.97, 0.97, 1.0, 1]
HORN = [0.10, 0.09, 0.09, 1]
# Models are drawn larger than the bodies the game moves, so they read on a phone.
PERSON_SCALE = 1.35
FOOT_SCALE = 1.6  # figures on foot are drawn larger than riders, so they read at a phone's size from the view rig
HORSE_SCALE = 1.3
SKIN = [0.96, 0.80, 0.64, 1]
STEEL = [0.78, 0.80, 0.84, 1]
WOOD = [0.55, 0.36, 0.20, 1]
HORSE = [0.45, 0.30, 0.18, 1]
DARK = [0.15, 0.15, 0.17, 1]
STONE = [0.55, 0.55, 0.58, 1]
GRASS = [0.36, 0.62, 0.30, 1]
WHITE = [1, 1, 1, 1]


def obj(name, components=(), children=(), **kw):
    o = {"name": name}
    o.update(kw)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


def look(shape, size, offset=(0, 0, 0), color=WHITE, pose="None", phase=0.0, shadow=True):
    return comp("Look", shape=shape, size=list(size), offset=list(offset), color=color, pose=pose, phase=phase,
                castShadow=shadow)


def part(name, *looks, position=(0, 0, 0), rotation=None):
    o = obj(name, list(looks), position=list(position))
    if rotation:
        o["rotation"] = list(rotation)
    return o


# ---- people ----------------------------------------------------------------------------------------
#
# Figures are built from looks the renderer moves by pose role (src/app/render/DrawList.cpp): legs
# swing about their tops while running, weapons turn about their own lower ends while striking,
# bodies bob while running and jump while cheering. A figure holds together when every part that
# must stay on another moves with it: everything above the legs is a body part (and axis-aligned,
# so a bob or a jump lifts it straight up), the legs reach up inside the torso as far as a cheer
# lifts it, and a weapon turns about the point its hand holds.

RUN_HZ = 2.2                     # the renderer's stride rate while running (legs swing at it)
HALF_STRIDE = round(0.5 / RUN_HZ, 4)  # a pose clock offset that swings a leg opposite its partner
CHEER_LIFT = 0.45                # how high a cheering body jumps


def enlarge(o, scale, lift=0.0):
    """Scales every look under an object about the object's origin (sizes and offsets), raised by
    `lift`: the objects themselves keep their places, so the battle is unchanged. A part turned
    about its x axis takes the lift in its own frame, so its look rises straight up too."""
    a = math.radians(o.get("rotation", [0, 0, 0])[0])
    if any(o.get("rotation", [0, 0, 0])[1:]):
        raise ValueError("enlarge: %s turns about more than its x axis" % o["name"])
    ly, lz = lift * math.cos(a), -lift * math.sin(a)
    for c in o.get("components", []):
        if c["type"] == "Look":
            c["size"] = [round(v * scale, 4) for v in c["size"]]
            c["offset"] = [round(c["offset"][0] * scale, 4), round(c["offset"][1] * scale + ly, 4),
                           round(c["offset"][2] * scale + lz, 4)]
    for ch in o.get("children", []):
        enlarge(ch, scale, lift)
    return o


def tilted(offset, x_degrees):
    """A look's offset for a part turned `x_degrees` about its x axis, such that the look sits at
    `offset` in the part's parent (a look's offset is in its object's frame, which the turn carries
    along: the horse's barrel once lay on the ground in front of its legs)."""
    a = math.radians(x_degrees)
    y, z = offset[1], offset[2]
    return (offset[0], round(y * math.cos(a) + z * math.sin(a), 4), round(-y * math.sin(a) + z * math.cos(a), 4))


def grip_look(size, grip, color, pose, reach=0.08):
    """An upright look whose lower end lies `reach` below the hand at `grip`: a weapon role turns
    it about that end, so it stays in the hand."""
    return look("Box", size, (grip[0], round(grip[1] - reach + size[1] / 2, 4), grip[2]), color, pose)


def shadows_from(o, parts):
    """Only the first look of the named parts (the big ones) casts a blob shadow: the rest of a
    figure lies inside theirs, and every look's blob is one more thing to draw."""
    for ch in o.get("children", []):
        for c in ch.get("components", []):
            if c["type"] == "Look":
                c["castShadow"] = ch["name"] in parts and c is ch["components"][0]
        shadows_from(ch, ())
    return o


def side_mark(enemy, y, pose="Body"):
    """The shape beside the colour: horns for the enemies, a crest for the troops."""
    if enemy:
        return [look("Cone", (0.12, 0.3, 0.12), (-0.2, y + 0.12, 0), HORN, pose),
                look("Cone", (0.12, 0.3, 0.12), (0.2, y + 0.12, 0), HORN, pose)]
    return [look("Box", (0.07, 0.26, 0.42), (0, y + 0.15, -0.02), CREST, pose)]


def upper_body(body, trim, top, enemy, torso_bottom=None):
    """Torso and both arms (the looks of the body part), the head and the helmet of a figure whose
    shoulders end at `top`; the forearms reach forward and the hands wait where a kit's weapon
    goes. Every look is axis-aligned, so a bob or a cheer lifts it straight up."""
    bottom = top - 0.8 if torso_bottom is None else torso_bottom
    height = top - bottom
    hand_y = round(top - 0.42, 4)
    hands = {"right": (0.31, hand_y, 0.32), "left": (-0.31, hand_y, 0.32)}
    # A round-edged drum of a torso (one solid, where a capsule is three) and arms of two boxes
    # whose forearms end in the hands, gloved in the trim colour.
    torso = [look("Cylinder", (0.56, height, 0.42), (0, round(bottom + height / 2, 4), 0), body, "Body")]
    for x in (0.31, -0.31):
        torso += [look("Box", (0.15, 0.42, 0.15), (x, round(top - 0.24, 4), 0.02), body, "Body"),
                  look("Box", (0.14, 0.14, 0.42), (x, hand_y, 0.19), trim, "Body")]
    head = look("Sphere", (0.36, 0.36, 0.36), (0, round(top + 0.15, 4), 0), SKIN, "Body")
    helmet = [look("Sphere", (0.42, 0.24, 0.42), (0, round(top + 0.28, 4), 0), trim, "Body"),
              *side_mark(enemy, round(top + 0.28, 4))]
    return torso, head, helmet, hands


def person(body, trim, kit, enemy=False, crowned=False):
    """Child 0 is the model (popped in and turned by the game); it holds the limbs and the kit.
    The legs reach up inside the torso as far as a cheer lifts it, so the body never jumps off them.
    The parts are the objects the figure always had; only their looks are drawn anew."""
    top = 1.35
    torso, head, helmet, hands = upper_body(body, trim, top, enemy)
    kit_parts, held_looks = kit(hands)
    leg_top = top - 0.8 + CHEER_LIFT + 0.05
    legs = [part("Leg" + side, look("Box", (0.17, leg_top, 0.2), (x, round(leg_top / 2, 4), 0), trim, "Leg", phase))
            for side, x, phase in (("L", -0.12, 0.0), ("R", 0.12, HALF_STRIDE))]
    limbs = [part("Body", *torso, *held_looks), part("Head", head),
             part("Helmet", *helmet, *(crown(top + 0.37) if crowned else []))] + legs
    return shadows_from(enlarge(obj("Model", children=limbs + kit_parts), FOOT_SCALE), ("Body", "LegL", "LegR"))


def kit_sword(color, emblem=CREST):
    """A sword upright in the right hand; a shield on the left forearm (a look of the body, so it
    moves with the arm; the shield's own part stays, empty). A rider's sword moves with its arm:
    its strike is a layer of its own that the pose does not play."""
    def kit(hands, mounted=False):
        lx, ly, lz = hands["left"]
        shield = [look("Box", (0.42, 0.64, 0.07), (lx + 0.05, ly + 0.08, lz + 0.115), color, "Body"),
                  look("Box", (0.1, 0.5, 0.08), (lx + 0.05, ly + 0.08, lz + 0.125), emblem, "Body")]
        return [part("Sword", grip_look((0.09, 0.95, 0.09), hands["right"], STEEL, "Body" if mounted else "Weapon")),
                part("Shield", rotation=(90, 0, 0))], shield
    return kit


def kit_bow():
    """A bow upright in the left hand with an arrow through it, a quiver on the back."""
    def kit(hands, mounted=False):
        lx, ly, lz = hands["left"]
        return [part("Bow", look("Box", (0.06, 1.0, 0.06), (lx, ly, lz + 0.04), WOOD, "Body"),
                     look("Box", (0.04, 0.04, 0.6), (lx + 0.05, ly, lz - 0.05), WOOD, "Body")),
                part("Quiver", look("Cylinder", (0.18, 0.5, 0.18), (-0.15, ly + 0.2, -0.27), WOOD, "Body"))], []
    return kit


def kit_gun():
    """A long gun levelled in both hands."""
    def kit(hands, mounted=False):
        rx, ry, rz = hands["right"]
        return [part("Gun", look("Box", (0.12, 0.14, 1.0), (rx - 0.14, ry + 0.08, rz + 0.12), DARK, "Body"),
                     look("Box", (0.13, 0.2, 0.32), (rx - 0.14, ry + 0.02, rz - 0.2), WOOD, "Body"))], []
    return kit


def kit_stone():
    """A stone in the right hand, turning about its foot as the thrower throws."""
    return lambda hands, mounted=False: ([part("Stone", look("Sphere", (0.34, 0.34, 0.34), tuple(
        round(v + d, 4) for v, d in zip(hands["right"], (0, 0.16, 0.04))), STONE, "Weapon"))], [])


def kit_bomb():
    """A bomb in the right hand, its fuse on top."""
    def kit(hands, mounted=False):
        rx, ry, rz = hands["right"]
        return [part("Bomb", look("Sphere", (0.42, 0.42, 0.42), (rx, ry + 0.2, rz + 0.04), DARK, "Body")),
                part("Fuse", look("Cylinder", (0.06, 0.18, 0.06), (rx, ry + 0.46, rz + 0.04), [0.95, 0.8, 0.2, 1],
                                  "Body"))], []
    return kit


def crown(y):
    """The brute's cue: a gold band with points, on the helmet."""
    gold = [0.98, 0.80, 0.16, 1]
    return [look("Cylinder", (0.44, 0.14, 0.44), (0, y, 0), gold, "Body")] + [
        look("Cone", (0.11, 0.3, 0.11), (round(0.19 * math.cos(k * math.pi / 2.5), 4), y + 0.2,
                                         round(0.19 * math.sin(k * math.pi / 2.5), 4)), gold, "Body") for k in range(5)]


def banner(top, cloth, trim):
    """The mounted boss's cue: a banner on a pole at its back, its cloth facing the field."""
    pole_top = top + 1.7
    return [look("Cylinder", (0.06, 2.1, 0.06), (-0.2, round(pole_top - 1.05, 4), -0.22), DARK, "Body"),
            look("Box", (0.62, 0.46, 0.06), (-0.53, round(pole_top - 0.28, 4), -0.22), cloth, "Body"),
            look("Box", (0.62, 0.08, 0.07), (-0.53, round(pole_top - 0.53, 4), -0.22), trim, "Body"),
            look("Sphere", (0.12, 0.12, 0.12), (-0.2, round(pole_top + 0.04, 4), -0.22), trim, "Body")]


# ---- horses ----------------------------------------------------------------------------------------
#
# A horse is one still body (barrel, neck and head, a saddle on the barrel's top, a tail at its
# rump) on four legs whose tops, where they turn, lie inside the barrel's middle: the legs gallop in
# pairs and never leave it. Its parts are the objects it always had (the barrel turned on its side,
# the neck leaning), so the looks are placed in those parts' frames.

GALLOP = {"FL": 0.0, "FR": round(0.12 / RUN_HZ, 4), "BL": round(0.5 / RUN_HZ, 4), "BR": round(0.62 / RUN_HZ, 4)}
SADDLE_TOP = 1.51  # before the horse's scale
NECK_TURN = -30    # the neck part's turn: its own z runs forward and up, 30 degrees above level


def horse_model(color, saddle):
    dark = [round(c * 0.55, 3) for c in color[:3]] + [1]
    legs = [part("Leg" + k, look("Box", (0.17, 1.0, 0.19), (x, 0.5, z), color, "Leg", GALLOP[k]))
            for k, x, z in (("FL", -0.2, 0.46), ("FR", 0.2, 0.46), ("BL", -0.2, -0.46), ("BR", 0.2, -0.46))]
    return shadows_from(enlarge(obj("Model", children=[
        # The barrel's own y runs along the horse, its z downwards: the tail hangs from the rump.
        part("Barrel", look("Capsule", (0.72, 1.7, 0.72), tilted((0, 1.05, 0), 90), color),
             look("Box", (0.12, 0.12, 0.62), tilted((0, 1.0, -0.84), 90), dark), rotation=(90, 0, 0)),
        part("Neck", look("Box", (0.32, 0.4, 0.7), tilted((0, 1.38, 0.78), NECK_TURN), color),
             rotation=(NECK_TURN, 0, 0)),
        part("HeadH", look("Box", (0.3, 0.6, 0.36), (0, 1.72, 1.02), color),
             look("Box", (0.28, 0.3, 0.5), (0, 1.98, 1.2), color),
             look("Box", (0.24, 0.24, 0.14), (0, 1.94, 1.49), dark),
             look("Box", (0.08, 0.72, 0.12), (0, 1.8, 0.83), dark)),
        part("Saddle", look("Box", (0.78, 0.34, 0.62), (0, 1.31, -0.05), saddle),
             look("Box", (0.5, 0.14, 0.5), (0, SADDLE_TOP - 0.07, -0.05), dark)),
    ] + legs), HORSE_SCALE), ("Barrel", "LegFL", "LegFR", "LegBL", "LegBR"))


def rider(body, trim, kit, sensor, controller, enemy=False, extra=()):
    """The rider sits on the saddle; its own animation has the riding layer and the attack layer.
    Its torso reaches down into the saddle as far as a cheer lifts it; its legs hang at the flanks."""
    top = 0.75
    torso, head, helmet, hands = upper_body(body, trim, top, enemy, torso_bottom=-CHEER_LIFT - 0.05)
    kit_parts, held_looks = kit(hands, mounted=True)
    for x in (-0.34, 0.34):
        torso += [look("Box", (0.15, 0.62, 0.2), (x, -0.13, 0.14), trim, "Body")]
    return shadows_from(enlarge(obj("Rider", [
        comp("Animator", controller=controller, layerWeights=[1, 0]),
        sensor,
    ], [part("Torso", *torso, *held_looks, *extra), part("Head", head), part("Helmet", *helmet)] + kit_parts,
        position=[0, 1.45, 0]), PERSON_SCALE, 1.45 * (HORSE_SCALE - 1)), ())


# ---- templates --------------------------------------------------------------------------------------

def troop_common(kind, health, speed, stopping, extra, model, rider_obj=None, fire_rate=1.0, controller="Troop",
                 prefabs=None):
    pf = dict(enemyType=kind, fireRate=fire_rate, firePoint=".")
    if rider_obj is not None:
        pf["HorseRider"] = "Rider"
    for key, name in (prefabs or {}).items():
        pf[key] = {"template": name}
    if "firePoint" in pf and any(k in (prefabs or {}) for k in ("bulletPrefab", "BowArrowPrefab", "StoneThrowPrefab", "PanzerBombPrefab")):
        pf["firePoint"] = "FirePoint"
    return unit_parts(comp("PlayerForce", **pf), comp("HealthSystem", Health=health, isEnemyForce=True), speed,
                      stopping, controller, extra, model, rider_obj, fire_height=1.3)


def unit_parts(brain, health, speed, stopping, controller, extra, model, rider_obj, fire_height):
    """The components and children every unit has: its brain and health, legs, animator and body."""
    comps = [
        brain,
        health,
        comp("NavMeshAgent", speed=speed, stoppingDistance=stopping, radius=0.45),
        comp("Animator", controller=controller),
        comp("SphereCollider", radius=0.5, center=[0, 0.9, 0]),
    ] + extra
    children = [model]
    if rider_obj is not None:
        children.append(rider_obj)
    children.append(obj("FirePoint", position=[0, fire_height, 0.6]))
    return comps, children


def troop(name, kind, health, speed, stopping, extra, model, rider_obj=None, fire_rate=1.0, controller="Troop",
          prefabs=None):
    comps, children = troop_common(kind, health, speed, stopping, extra, model, rider_obj, fire_rate, controller,
                                   prefabs)
    return obj(name, comps, children, tag="Untagged", layer="Force")


def shoot(reach):
    """The shooting part of a troop that fires at its sensor's target from `reach` away."""
    return comp("ShootTarget", range=reach)


def melee_templates():
    """A swordsman, then a knight on horseback, then a heavy knight."""
    melee_sensor = comp("PlayerTargetRange", range=9, keepRealAnimator=True)
    t = []
    t.append(troop("MelleAttackChar", "Meele_Force", 100, 4.2, 1.3, [melee_sensor],
                   person(BLUE, BLUE_DARK, kit_sword(BLUE_DARK))))
    t.append(troop("MelleAttackChar_L2", "Horse_Force", 800, 5.5, 1.6, [shoot(0)],
                   horse_model(HORSE, BLUE),
                   rider(BLUE, BLUE_DARK, kit_sword(BLUE_DARK), comp("RiderTargetRange", range=10), "Rider"),
                   controller="Horse"))
    t.append(troop("MelleAttackChar_L3", "Horse_Force", 1200, 6.0, 1.6, [shoot(0)],
                   horse_model(DARK, BLUE),
                   rider(BLUE_DARK, STEEL, kit_sword(STEEL), comp("RiderTargetRange", range=11), "Rider"),
                   controller="Horse"))
    return t


def ranged_templates():
    """An archer, a stone thrower, a horse archer."""
    t = []
    t.append(troop("PanelForceChar", "Archer_Force", 80, 0, 0, [shoot(15)],
                   person(BLUE, [0.2, 0.55, 0.3, 1], kit_bow()), fire_rate=1.2, controller="TroopArcher",
                   prefabs={"BowArrowPrefab": "PlayerArrow"}))
    t.append(troop("PanelForceChar_L2", "StoneThrow_Force", 110, 0, 0, [shoot(13)],
                   person(BLUE, STONE, kit_stone()), fire_rate=1.5, controller="TroopThrower",
                   prefabs={"StoneThrowPrefab": "Stone"}))
    t.append(troop("PanelForceChar_L3", "Horse_Archer_Force", 200, 0, 0, [shoot(17)],
                   horse_model(HORSE, [0.2, 0.55, 0.3, 1]),
                   rider(BLUE, [0.2, 0.55, 0.3, 1], kit_bow(), comp("RiderTargetRange", range=0), "RiderArcher"),
                   fire_rate=1.0, controller="Horse", prefabs={"BowArrowPrefab": "PlayerArrow"}))
    return t


def equipped_templates():
    """A gunner, a bomb thrower, a heavy bomb thrower."""
    t = []
    t.append(troop("EquippedForceChar", "Equipped_Force", 90, 0, 0, [shoot(13)],
                   person(BLUE, DARK, kit_gun()), fire_rate=0.8, controller="TroopGunner",
                   prefabs={"bulletPrefab": "Bullet"}))
    t.append(troop("EquippedForceChar_L2", "Panzer_Force", 130, 0, 0, [shoot(16)],
                   person(BLUE, DARK, kit_bomb()), fire_rate=1.2, controller="TroopGunner",
                   prefabs={"PanzerBombPrefab": "Bomb"}))
    t.append(troop("EquippedForceChar_L3", "Panzer_Force", 220, 0, 0, [shoot(18)],
                   person(BLUE_DARK, STEEL, kit_bomb()), fire_rate=0.9, controller="TroopGunner",
                   prefabs={"PanzerBombPrefab": "Bomb"}))
    return t


# ---- the troop kinds ---------------------------------------------------------------------------------
# One row per kind of the action row, in the order of the game's own table of kinds
# (src/battle/TroopKinds.h): the content half of a kind. Each row has
#   control    the action button the player presses to choose it (named as the manager's button field
#              when the kind has a bar of its own), and the manager's operation it calls;
#   templates  its three templates (levels 1 to 3; the game maps unit levels 1 to 6 onto them), or
#              None for walls, whose templates are HurdlesManager's, one per level;
#   picture    the sprite on its button, and the stem of its level sprites in the shop;
#   bar        its energy bar: the stored level's id and the energy figures; or shares: the control
#              whose bar it spends from, with label and shares_text shown in place of a bar;
#   shop       its entry in the upgrade panel: title, price by the level it is bought at (1 to 5; the
#              sixth is never charged), and what each next level (2 to 6) gives.
#
# A first run starts with 300000 and every death pays only 10 (a round of twenty levels brings in
# about 4000), so the start money is the campaign's budget: it buys about five of the fifteen
# purchases, and the player chooses which. The purchases that bring a new troop cost the most:
# melee 2 -> 3 (the horse knight) and 4 -> 5 (the heavy knight), ranged 1 -> 2 (the stone thrower),
# 2 -> 3 (the horse archer, and the bomb thrower for the gun) and 4 -> 5 (the heavy bomb thrower);
# the steps between them are cheaper. Walls grow sturdier at every level and are the cheapest way to
# spend. Both troop kinds to their second template cost 250000; one kind to its top template 275000
# (melee) or 300000 (ranged); walls to the top 270000.
KINDS = [
    dict(name="melee", control="MeeleButton", select="MelleSelectedCharacterButton", templates=melee_templates,
         picture="melee", bar=dict(unique="Melee", capacity=10, total=40, speed=2.6, start=20),
         shop=dict(entry="MeleeUpgrade", title="Melee troops", prices=[30000, 80000, 45000, 120000, 75000, 0],
                   next=["swordsman", "knight on horseback", "knight on horseback", "heavy knight", "heavy knight"])),
    dict(name="ranged", control="ArrowsButton", select="PanelSelectedCharacterButton", templates=ranged_templates,
         picture="archer", bar=dict(unique="Ranged", capacity=15, total=45, speed=2.4, start=30),
         shop=dict(entry="RangedUpgrade", title="Ranged troops", prices=[50000, 90000, 50000, 110000, 75000, 0],
                   next=["stone thrower, gunner", "horse archer, bomb thrower", "horse archer, bomb thrower",
                         "horse archer, heavy bomber", "horse archer, heavy bomber"])),
    dict(name="equipped", control="EquippedButton", select="EquippedSelectedCharacterButton",
         templates=equipped_templates, picture="gun", label="GUN", shares="ArrowsButton", shares_text="bow's bar"),
    dict(name="hurdle", control="ObstacleButton", select="HurdleButton", templates=None,
         picture="hurdle", bar=dict(unique="Hurdle", capacity=5, total=30, speed=3.0, start=30),
         shop=dict(entry="HurdleUpgrade", title="Walls", prices=[25000, 35000, 50000, 70000, 90000, 0],
                   next=["taller wooden wall", "stone wall", "taller stone wall", "iron wall", "steel wall"])),
]


def kind_named(control):
    return next(k for k in KINDS if k["control"] == control)


def barred_kinds():
    """The kinds with a bar of their own: the manager's buttons, the ones a selection highlights."""
    return [k for k in KINDS if "bar" in k]


def template_names():
    return [t["name"] for k in KINDS if k["templates"] for t in k["templates"]()]


def player_templates():
    return [t for k in KINDS if k["templates"] for t in k["templates"]()]


def enemy(name, kind, health, stopping, extra, model, rider_obj=None, thrower=False, controller="EnemyFoot",
          variants=True, fire_rate=1.5):
    ai = dict(CurrentEnemyType=kind, CanAttack=True, ArcherThrower=thrower, fireRate=fire_rate, firePoint="FirePoint",
              BowArrowPrefab={"template": "EnemyArrow"})
    if variants:
        ai.update(CanUpdateAnimator=True, animator1=controller + "A", animator2=controller + "B",
                  animator3=controller + "C", animator4=controller + "D")
    if rider_obj is not None:
        ai["HorseRider"] = "Rider"
    comps, children = unit_parts(comp("EnemyAi", **ai), comp("HealthSystem", Health=health, isPlayerForce=True), 3,
                                 stopping, controller + ("A" if variants else ""), extra, model, rider_obj,
                                 fire_height=1.6)
    return obj(name, comps, children, layer="Enemy")


def enemy_templates():
    t = []
    t.append(enemy("EnemySoldier", "Meele_Enemy", 100, 1.3, [comp("EnemiesObjectRange", range=6)],
                   person(ORANGE, HORN, kit_sword(ORANGE_DARK, HORN), enemy=True)))
    thrower = enemy("EnemyThrower", "Meele_Enemy", 90, 4.5, [comp("EnemiesObjectRange", range=6)],
                    person(ORANGE, HORN, kit_stone(), enemy=True), thrower=True, controller="EnemyThrower")
    thrower["components"][0]["BowArrowPrefab"] = {"template": "EnemyStone"}
    t.append(thrower)
    # The horseman is armoured: it takes three arrows or a hundred and ten of a swordsman's blows
    # (thirty-seven of a horse knight's), and he rides faster than the ranks walk.
    horseman = enemy("EnemyHorseman", "Hourse_Enemy", 1100, 1.6, [],
                     horse_model(DARK, ORANGE),
                     rider(ORANGE, HORN, kit_sword(ORANGE_DARK, HORN), comp("E_RiderTargetRange", range=7), "EnemyRider",
                           enemy=True),
                     controller="EnemyHorse", variants=False)
    horseman["components"][0]["minimumRunSpeed"], horseman["components"][0]["maximumRunSpeed"] = 3.5, 4.2
    t.append(horseman)
    t.append(enemy("EnemyHorseArcher", "Archer_Enemy", 140, 9, [comp("EShootTarget", range=12)],
                   horse_model(HORSE, ORANGE_DARK),
                   rider(ORANGE, HORN, kit_bow(), comp("E_RiderTargetRange", range=12), "EnemyRiderArcher",
                         enemy=True),
                   controller="EnemyHorse", variants=False, fire_rate=1.6))
    return t


def boss_templates():
    """The bosses of every fifth level: bigger and much tougher than the ranks, slower on their feet,
    with the same behaviour as the soldier and the horseman they are made from."""
    gold = [0.95, 0.75, 0.2, 1]
    # Each boss has a cue of its own besides its size: the brute wears a crown, the knight carries a
    # banner. The knight's model is drawn half again as big as the ranks' (its body's scale is the
    # game's and stays), the brute's body scale already makes it so.
    brute = enemy("EnemyBossBrute", "Meele_Enemy", 2400, 1.8, [comp("EnemiesObjectRange", range=7)],
                  person(ORANGE_DARK, HORN, kit_sword(gold, ORANGE_DARK), enemy=True, crowned=True))
    knight_draw = round(1.5 / 1.35, 4)
    knight = enemy("EnemyBossKnight", "Hourse_Enemy", 2200, 2.0, [],
                   enlarge(horse_model(DARK, gold), knight_draw),
                   enlarge(rider(ORANGE_DARK, gold, kit_sword(gold, ORANGE_DARK), comp("E_RiderTargetRange", range=8),
                                 "EnemyRider", enemy=True, extra=banner(0.75, ORANGE, gold)),
                           knight_draw, 1.45 * (knight_draw - 1)),
                   controller="EnemyHorse", variants=False)
    for boss, scale, speed in ((brute, 1.6, (2.2, 2.6)), (knight, 1.35, (2.6, 3.0))):
        boss["scale"] = [scale, scale, scale]
        ai = boss["components"][0]
        ai["minimumRunSpeed"], ai["maximumRunSpeed"] = speed
    return [brute, knight]


def projectile_templates():
    arrow = lambda name, script, color: obj(name, [
        comp(script, arrowSpeed=22),
        comp("SphereCollider", isTrigger=True, radius=0.3),
        comp("DestroyObject", DestroyTimeDelay=2.5),
        look("Box", (0.05, 0.05, 0.8), (0, 0, 0), WOOD, shadow=False),
        look("Cone", (0.12, 0.2, 0.12), (0, 0, 0.45), color, shadow=False),
    ])
    return [
        arrow("PlayerArrow", "BowArrowScript", BLUE),
        arrow("EnemyArrow", "BowAndArrowEnemy", ORANGE),
        enemy_stone(),
        obj("Stone", [comp("StoneThrowScript", jumpDuration=1.1), comp("SphereCollider", isTrigger=True, radius=0.35),
                      comp("DestroyObject", DestroyTimeDelay=3), look("Sphere", (0.35, 0.35, 0.35), (0, 0, 0), STONE)]),
        obj("Bomb", [comp("BombThrowScript", jumpDuration=1.4), comp("SphereCollider", isTrigger=True, radius=0.9),
                     comp("DestroyObject", DestroyTimeDelay=3), look("Sphere", (0.45, 0.45, 0.45), (0, 0, 0), DARK)]),
        obj("Bullet", [comp("BulletScript", speed=24), comp("SphereCollider", isTrigger=True, radius=0.2),
                       comp("DestroyObject", DestroyTimeDelay=1.5),
                       look("Sphere", (0.14, 0.14, 0.14), (0, 0, 0), [1, 0.9, 0.3, 1], shadow=False)]),
    ]


def enemy_stone():
    """What an enemy thrower throws: aimed like an arrow, slower, a stone to look at."""
    return obj("EnemyStone", [comp("BowAndArrowEnemy", arrowSpeed=14), comp("SphereCollider", isTrigger=True, radius=0.35),
                              comp("DestroyObject", DestroyTimeDelay=2.5),
                              look("Sphere", (0.3, 0.3, 0.3), (0, 0, 0), STONE, shadow=False)])


def hurdle_templates():
    t = []
    for level in range(1, 7):
        health = [60, 90, 130, 180, 240, 320][level - 1]
        color = [WOOD, WOOD, STONE, STONE, [0.45, 0.47, 0.52, 1], STEEL][level - 1]
        height = 0.9 + 0.12 * level
        t.append(obj("Hurdle_L%d" % level, [
            comp("hurdlesDetector"),
            comp("HealthSystem", Health=health, isHurdle=True),
            comp("DestroyGo"),
            # Long along the forward axis: a chain turns each hurdle to face the next one, so the
            # planks line up into one wall, and the first hurdle's quarter turn sets it across the field.
            # Placement keeps the finger 1.1 clear of the last hurdle's box, so a hurdle 2.8 long
            # reaches the next one on a drag of up to 0.3 per frame.
            comp("BoxCollider", isTrigger=True, size=[0.9, 1.6, 2.8], center=[0, 0.8, 0]),
            look("Box", (0.5, height, 2.8), (0, height / 2, 0), color),
            look("Box", (0.6, 0.12, 2.9), (0, height, 0), [c * 0.8 for c in color[:3]] + [1]),
        ], tag="Hurdle", layer="Obstacle"))
    return t


def effect_templates():
    return [
        obj("SpawnEffect", [comp("ParticleSystem", duration=0.5, color=[0.6, 0.8, 1, 1], count=14, size=0.18, spread=1.2)]),
        obj("DeathEffect", [comp("ParticleSystem", duration=0.8, color=[0.9, 0.2, 0.15, 1], count=20, size=0.22, spread=1.8)]),
        obj("HitEffect", [comp("ParticleSystem", duration=0.3, color=[1, 0.85, 0.4, 1], count=8, size=0.12, spread=0.8)]),
    ]


# ---- animation controllers -------------------------------------------------------------------------

def controller(states, transitions, default="Idle", layers_extra=()):
    return {"layers": [{"name": "Base", "default": default, "states": states, "transitions": transitions}] +
            list(layers_extra)}


def st(name, length, events=(), loop=True):
    s = {"name": name, "length": length, "loop": loop}
    if events:
        s["events"] = [{"time": t, "op": op} for t, op in events]
    return s


FOOT_TRANSITIONS = [
    {"to": "Win", "when": {"win": True}},
    {"to": "Attack", "when": {"attack": True}},
    {"to": "Run", "when": {"run": True}},
    {"to": "Idle", "when": {"run": False, "attack": False}},
]


def animators():
    a = {}
    a["Troop"] = controller([st("Idle", 1), st("Run", 0.6), st("Attack", 0.7, [(0.35, "HitTheTarget")]), st("Win", 0.8)],
                            FOOT_TRANSITIONS)
    a["TroopArcher"] = controller([st("Idle", 1), st("Attack", 0.8, [(0.45, "ArrowShootSyncAnim")]), st("Win", 0.8)],
                                  [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["TroopThrower"] = controller([st("Idle", 1), st("Attack", 0.9, [(0.5, "StoneThrowSyncAnim")]), st("Win", 0.8)],
                                   [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["TroopGunner"] = controller([st("Idle", 1), st("Attack", 0.5), st("Win", 0.8)],
                                  [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["Horse"] = controller([st("Idle", 1), st("Run", 0.5), st("Win", 0.8)],
                            [{"to": "Win", "when": {"win": True}}, {"to": "Run", "when": {"Horserun": True}},
                             {"to": "Idle", "when": {"Horserun": False}}])
    a["EnemyHorse"] = a["Horse"]

    def rider_ctrl(op, length):
        return controller([st("Idle", 1), st("Ride", 0.5), st("Win", 0.8)],
                          [{"to": "Win", "when": {"win": True}}, {"to": "Ride", "when": {"ride": True}},
                           {"to": "Idle", "when": {"ride": False}}],
                          layers_extra=[{"name": "Attack", "default": "Rest",
                                         "states": [st("Rest", 1), st("Attack", length, [(length / 2, op)])],
                                         "transitions": [{"to": "Attack", "when": {"attack": True}},
                                                         {"to": "Rest", "when": {"attack": False}}]}])
    a["Rider"] = rider_ctrl("HitTheTarget", 0.6)
    a["RiderArcher"] = rider_ctrl("ArrowShootSyncAnim", 0.9)
    a["EnemyRider"] = rider_ctrl("HitTheTarget", 0.7)
    a["EnemyRiderArcher"] = enemy_rider_archer_ctrl(1.0)
    # Idle waits for "attack1" too: a blow at a hurdle plays through instead of flickering with Idle.
    foot = [FOOT_TRANSITIONS[0], {"to": "Attack1", "when": {"attack1": True}}] + FOOT_TRANSITIONS[1:3] + [
        {"to": "Idle", "when": {"run": False, "attack": False, "attack1": False}}]
    for suffix, pace in zip("ABCD", (0.8, 0.85, 0.9, 0.95)):
        a["EnemyFoot" + suffix] = controller(
            [st("Idle", 1), st("Run", 0.6), st("Attack", pace, [(pace / 2, "HitTheTarget")]),
             st("Attack1", pace, [(pace / 2, "HitTheTarget")]), st("Win", 0.7)], foot)
        a["EnemyThrower" + suffix] = enemy_thrower_ctrl(pace, foot)
    return celebrations_hold(a)


def celebrations_hold(controllers):
    """A unit told to "win" stays in its Win state: every other transition of a layer with a Win
    state waits while "win" is set (without that, Idle took over the next frame, and back)."""
    for c in controllers.values():
        for layer in c["layers"]:
            if not any(s["name"] == "Win" for s in layer["states"]):
                continue
            for t in layer["transitions"]:
                if t["to"] != "Win":
                    t["when"] = dict(t["when"], win=False)
    return controllers


def enemy_rider_archer_ctrl(length):
    """The enemy's mounted archer draws in the one frame its fire rate allows, so the release plays
    through on the base layer (a layer weighted only in that frame would drop it unreleased)."""
    return controller([st("Idle", 1), st("Ride", 0.5), st("Win", 0.8),
                       dict(st("Attack", length, [(length / 2, "ArrowShootSyncAnim")], loop=False), exitTo="Ride")],
                      [{"to": "Win", "when": {"win": True}}, {"to": "Attack", "when": {"attack": True}},
                       {"from": "Idle", "to": "Ride", "when": {"ride": True}},
                       {"from": "Ride", "to": "Idle", "when": {"ride": False}}],
                      layers_extra=[{"name": "Attack", "default": "Rest", "states": [st("Rest", 1)], "transitions": []}])


def enemy_thrower_ctrl(pace, transitions):
    """Foot throwers throw at troops (the release launches their stone) and beat at hurdles."""
    return controller([st("Idle", 1), st("Run", 0.6), st("Attack", pace, [(pace / 2, "ArrowShootSyncAnim")]),
                       st("Attack1", pace, [(pace / 2, "HitTheTarget")]), st("Win", 0.7)],
                      [dict(t, when=dict(t["when"])) for t in transitions])


# ---- levels ------------------------------------------------------------------------------------------

# ---- scenery kits ----------------------------------------------------------------------------------
#
# What stands in a level's field keeps the obstacle the battle reads (its navigation footprint and
# its collider, on the object itself); only the looks change, drawn on parts inside that footprint.
# Each of the five kinds of ground has its own kit of trees and of rock or ruin, and a few pieces
# of dressing stand where nothing walks: past the field's sides and behind the army's ground.

ROCK_GREYS = [[0.50, 0.50, 0.53, 1], [0.60, 0.58, 0.56, 1], [0.43, 0.44, 0.48, 1], [0.56, 0.55, 0.52, 1]]
RUIN_STONE = [[0.70, 0.64, 0.54, 1], [0.62, 0.57, 0.49, 1], [0.55, 0.51, 0.45, 1]]
LEAVES = [[0.20, 0.50, 0.22, 1], [0.27, 0.58, 0.24, 1], [0.16, 0.42, 0.20, 1]]
PINE = [0.13, 0.36, 0.22, 1]
BARK = [0.42, 0.28, 0.17, 1]
DEAD_WOOD = [0.45, 0.40, 0.34, 1]


class Dice:
    """A small fixed sequence of numbers for one piece of scenery, the same on every run."""

    def __init__(self, *seed):
        self.v = 2166136261
        for k in seed:
            for ch in repr(k):
                self.v = ((self.v ^ ord(ch)) * 16777619) & 0xffffffff

    def next(self, lo=0.0, hi=1.0):
        self.v = (self.v * 1664525 + 1013904223) & 0xffffffff
        return lo + (hi - lo) * (self.v >> 8) / float(1 << 24)


def r4(v):
    return [round(c, 3) for c in v]


def along_footprint(w, d, at, looks):
    """The long side and the depth of a w x d footprint around `at`, and put(u, v, y, su, sy, sv,
    color), which adds a box to `looks` at u along the long side and v across it."""
    along_x = w >= d
    length, depth = (w, d) if along_x else (d, w)
    ax, az = at

    def put(u, v, y, su, sy, sv, color):
        size = (su, sy, sv) if along_x else (sv, sy, su)
        off = (ax + u, y, az + v) if along_x else (ax + v, y, az + u)
        looks.append(look("Box", r4(size), r4(off), color))

    return length, depth, put


def rock_chunks(w, d, h, dice, at=(0, 0)):
    """Irregular rock inside a w x d footprint around `at`: boulders of uneven height along its
    long side, each with a smaller block on its shoulder, and stones at their feet."""
    looks = []
    length, depth, put = along_footprint(w, d, at, looks)
    n = max(1, int(round(length / 2.4)))
    seg = length / n
    for i in range(n):
        c = -length / 2 + seg * (i + 0.5)
        bw, bd, bh = seg * dice.next(0.8, 1.0), depth * dice.next(0.75, 1.0), h * dice.next(0.7, 1.0)
        shift = dice.next(-0.08, 0.08) * depth
        put(c, shift, bh / 2, bw, bh, bd, ROCK_GREYS[i % 4])
        tw, td, th = bw * dice.next(0.45, 0.65), bd * dice.next(0.5, 0.7), h * dice.next(0.2, 0.35)
        put(c + dice.next(-0.25, 0.25) * (bw - tw), shift + dice.next(-0.3, 0.3) * (bd - td), bh + th / 2 - 0.04,
            tw, th, td, ROCK_GREYS[(i + 1) % 4])
        side = 1 if i % 2 else -1
        put(c + dice.next(-0.3, 0.3) * seg, side * (depth / 2 - 0.2), 0.2, dice.next(0.4, 0.7), 0.4, 0.4,
            ROCK_GREYS[(i + 2) % 4])
    return looks


def ruin_blocks(w, d, h, dice, at=(0, 0)):
    """A broken stretch of old wall in a w x d footprint around `at`: piers of dressed stone of
    uneven height, coping stones on the ones still standing, a fallen block at their feet."""
    looks = []
    length, depth, put = along_footprint(w, d, at, looks)
    n = max(2, int(round(length / 1.1)))
    seg = length / n
    for i in range(n):
        c = -length / 2 + seg * (i + 0.5)
        ph = h * (dice.next(0.35, 0.6) if i % 3 == 1 else dice.next(0.75, 1.0))
        put(c, 0, ph / 2, seg * 0.96, ph, depth * 0.8, RUIN_STONE[i % 3])
        if ph > h * 0.7:
            put(c, 0, ph + 0.06, seg * 0.9, 0.16, depth * 0.95, RUIN_STONE[(i + 1) % 3])
    put(dice.next(-0.3, 0.3) * length, depth / 2 - 0.22, 0.2, 0.7, 0.4, 0.44, RUIN_STONE[2])
    return looks


def scenery_rock(name, x, z, w, d, h=1.6, ruin=False):
    """An obstacle of rock (or of ruined wall): its footprint and collider are the battle's."""
    dice = Dice(name, x, z, w, d)
    return obj(name, [comp("NavObstacle", size=[w, 2, d]), comp("BoxCollider", size=[w, h, d], center=[0, h / 2, 0])] +
               (ruin_blocks if ruin else rock_chunks)(w, d, h, dice), position=[x, 0, z])


def tree_looks(kind, dice, at=(0, 0)):
    """The looks of one tree of a kind around `at`: a pine of stacked cones, a round broadleaf, a
    dead tree with bare forks."""
    ax, az = at
    if kind == "pine":
        tall = dice.next(0.9, 1.15)
        looks = [look("Cylinder", (0.3, 1.2, 0.3), (ax, 0.6, az), BARK)]
        for k, (wd, ht, y) in enumerate(((2.0, 1.6, 1.6), (1.6, 1.4, 2.4), (1.1, 1.2, 3.2))):
            looks.append(look("Cone", r4((wd, ht * tall, wd)), r4((ax, y * tall, az)), PINE if k != 1 else LEAVES[2]))
        return looks
    if kind == "broad":
        looks = [look("Cylinder", (0.36, 1.8, 0.36), (ax, 0.9, az), BARK),
                 look("Sphere", (2.0, 1.7, 2.0), (ax, 2.4, az), LEAVES[int(dice.next(0, 2.99))])]
        for k in range(3):
            a = dice.next(0, 2 * math.pi)
            looks.append(look("Sphere", (1.2, 1.05, 1.2), r4((ax + 0.6 * math.cos(a), 2.6 + 0.35 * k, az + 0.6 * math.sin(a))),
                              LEAVES[(k + 1) % 3]))
        return looks
    # A dead tree: a bare trunk, a flared foot, forks standing off it on short arms.
    looks = [look("Cylinder", (0.32, 2.6, 0.32), (ax, 1.3, az), DEAD_WOOD),
             look("Cylinder", (0.5, 0.25, 0.5), (ax, 0.12, az), DEAD_WOOD)]
    for k in range(3):
        a = k * 2.1 + dice.next(0, 0.6)
        dx, dz = 0.42 * math.cos(a), 0.42 * math.sin(a)
        y = 1.5 + 0.4 * k
        looks += [look("Box", r4((abs(dx) + 0.1, 0.1, abs(dz) + 0.1)), r4((ax + dx / 2, y, az + dz / 2)), DEAD_WOOD),
                  look("Cylinder", (0.1, 0.8, 0.1), r4((ax + dx, y + 0.38, az + dz)), DEAD_WOOD)]
    return looks


def scenery_tree(name, x, z, kind="pine"):
    return obj(name, [comp("NavObstacle", size=[1.2, 2, 1.2])] + tree_looks(kind, Dice(name, x, z)),
               position=[x, 0, z])


# The kit of each kind of ground (scenery_for's five): its trees in turn, whether its rocks are ruins.
GROUND_KITS = [
    dict(trees=["broad", "broad", "pine"], ruin=False),          # meadow
    dict(trees=["pine"], ruin=False),                            # a pass
    dict(trees=["pine", "broad", "broad", "pine"], ruin=False),  # a grove
    dict(trees=["dead", "broad"], ruin=True),                    # a broken wall
    dict(trees=["dead", "pine"], ruin=False),                    # boulders
]
FIELD_HALF_WIDTH = 20.0  # the navigable ground's half width: dressing stands outside it
FIELD_FAR_Z = 70.0       # the navigable ground's far end


def fence(x, z0, z1):
    """A split-rail fence running along the field at x, from z0 to z1."""
    posts = int((z1 - z0) // 5.0) + 1
    span = (posts - 1) * 5.0
    return ([look("Box", (0.18, 1.0, 0.18), (x, 0.5, round(z0 + k * 5.0, 3)), WOOD, shadow=False) for k in range(posts)] +
            [look("Box", (0.08, 0.12, round(span + 0.3, 3)), (x, y, round(z0 + span / 2, 3)), WOOD, shadow=False)
             for y in (0.45, 0.8)])


def flag(x, z, cloth, trim, height=3.4):
    """A banner on a tall pole, its cloth facing the field."""
    return [look("Cylinder", (0.1, height, 0.1), (x, height / 2, z), DARK),
            look("Box", (1.0, 0.7, 0.06), (x + 0.55, round(height - 0.45, 3), z), cloth, shadow=False),
            look("Box", (1.0, 0.12, 0.07), (x + 0.55, round(height - 0.84, 3), z), trim, shadow=False),
            look("Sphere", (0.18, 0.18, 0.18), (x, round(height + 0.05, 3), z), trim)]


def dressing(kind, flip):
    """Looks of the level's scenery object where nothing walks, by kind of ground: fences along a
    meadow, pines up a pass, trees at a grove's edges, ruined piers and banners by a broken wall,
    boulders and dead trees; the army's banners stand behind its ground in every level."""
    edge = FIELD_HALF_WIDTH + 1.5
    out = [l for x in (-9, 9) for l in flag(x * flip, FIELD_FAR_Z + 3, ORANGE, ORANGE_DARK)]
    if kind == 0:
        out += fence(-edge, 6, 66) + fence(edge, 12, 66)
    elif kind == 1:
        for i, side in enumerate((-1, 1, -1, 1)):
            out += tree_looks("pine", Dice("edge", kind, i), (side * (edge + 1 + i % 2), 20 + 11 * i))
    elif kind == 2:
        for i, side in enumerate((1, -1, 1, -1, 1)):
            out += tree_looks(("broad", "pine")[i % 2], Dice("edge", kind, i), (side * (edge + i % 3), 14 + 9 * i))
    elif kind == 3:
        for i, side in enumerate((-1, 1)):
            out += ruin_blocks(1.6, 4.5, 2.2, Dice("edge", kind, i), (side * edge, 30 + 14 * i))
            out += flag(side * (edge - 0.5), 24 + 20 * i, [0.85, 0.75, 0.3, 1], DARK)
    else:
        for i, side in enumerate((-1, 1, 1)):
            out += rock_chunks(3.0, 2.4, 1.8, Dice("edge", kind, i), (side * (edge + 0.5), 18 + 15 * i))
        for i, side in enumerate((-1, 1)):
            out += tree_looks("dead", Dice("edge", kind, i), (side * (edge + 1), 36 + 10 * i))
    return out


ENEMY_Z0 = 38.0


def formation(kind, count, z, width, x0=0.0):
    cols = max(1, min(count, int(width // 2.2) + 1))
    units = []
    for i in range(count):
        row, col = divmod(i, cols)
        x = x0 + (col - (cols - 1) / 2) * 2.2 + (0.6 if row % 2 else 0)
        units.append((kind, round(x, 2), round(z + row * 2.4, 2)))
    return units


# ---- the campaign ------------------------------------------------------------------------------------
#
# Twenty levels, played in order and then again from the first. Each has its own ground: where the
# gate stands, where the alert zone and the finish line cross the field, what scenery the army has
# to walk around and where the army waits. The army grows and changes: foot soldiers at first, one
# armoured horseman in most levels from level 5, a boss in every fifth level and a breather after
# the first two (levels 11 and 16: foot soldiers only). From level 12 the armies are massed
# armoured horsemen with stone throwers and mounted archers behind them: the first troops cannot
# hold those, the bought ones (horse knights, horse archers and bomb throwers) can, so the shop is
# what wins the second half. docs/content.md has the curve this makes for the automatic players.

LEVEL_COUNT = 20


# The ranks of each level, by enemy template: soldiers, armoured horsemen, stone throwers and
# mounted archers; the bosses are added by wave(). One row per level, 1 to 20.
RANKS = [
    # soldiers, horsemen, throwers, archers
    (5, 0, 0, 0),    # 1
    (6, 0, 0, 0),    # 2
    (6, 0, 0, 0),    # 3
    (7, 0, 0, 0),    # 4
    (4, 1, 0, 0),    # 5  the brute
    (6, 1, 0, 0),    # 6
    (7, 1, 0, 0),    # 7
    (8, 0, 0, 0),    # 8
    (7, 1, 0, 0),    # 9
    (4, 1, 0, 0),    # 10 the knight
    (7, 0, 0, 0),    # 11 a breather
    (9, 10, 1, 2),   # 12
    (10, 12, 1, 3),  # 13
    (11, 11, 2, 2),  # 14
    (10, 11, 2, 2),  # 15 the brute
    (7, 0, 0, 0),    # 16 a breather
    (10, 12, 2, 3),  # 17
    (11, 12, 2, 3),  # 18
    (12, 11, 3, 3),  # 19
    (12, 12, 3, 3),  # 20 both bosses
]


def wave(level):
    """What the army of a level (1 to 20) holds, by enemy template: the difficulty curve."""
    ranks = zip(("EnemySoldier", "EnemyHorseman", "EnemyThrower", "EnemyHorseArcher"), RANKS[level - 1])
    army = {kind: count for kind, count in ranks if count}
    if level % 5 == 0:
        # The bosses: a brute on foot at 5 and 15, a knight on horseback at 10, both at 20.
        army["EnemyBossBrute" if level % 10 == 5 else "EnemyBossKnight"] = 1
        if level == 20:
            army["EnemyBossBrute"] = 1
    return army


def marching_order(level, army, z0):
    """Rows from the front: foot soldiers, then riders and throwers; bosses lead or close the march."""
    width = min(16, 8.5 + level * 0.5)
    units, z = [], z0
    order = ["EnemyBossBrute", "EnemySoldier", "EnemyHorseman", "EnemyThrower", "EnemyHorseArcher", "EnemyBossKnight"]
    if level % 2 == 0:  # in even levels the riders come first
        order = ["EnemyBossKnight", "EnemyHorseman", "EnemySoldier", "EnemyHorseArcher", "EnemyThrower", "EnemyBossBrute"]
    for kind in order:
        count = army.get(kind, 0)
        if not count:
            continue
        group = formation(kind, count, z, width if "Boss" not in kind else 0)
        units += group
        rows = (len(group) - 1) // max(1, min(count, int(width // 2.2) + 1)) + 1
        z += rows * 2.4 + (1.6 if "Boss" not in kind else 2.4)
    return units


def scenery_for(level):
    """The obstacles of a level: one of five kinds of ground, mirrored and shifted from one round
    of five levels to the next, so that no two levels are the same. Nothing stands in the gate's
    approach or where the army waits, and every arrangement leaves the army a way round."""
    kind, turn = (level - 1) % 5, (level - 1) // 5
    flip = -1 if turn % 2 else 1
    shift = [0, 1.5, -2, 2.5][turn]
    if kind == 0:    # meadow: a few trees and a boulder
        s = [("tree", -13, 20), ("tree", 12, 26), ("rock", 9, 8, 3, 2)]
    elif kind == 1:  # a pass: two rock ridges with a gap off the middle
        s = [("rock", -7, 17, 12, 1.6), ("rock", 13, 17, 12, 1.6), ("tree", -14, 28), ("tree", 14, 9)]
    elif kind == 2:  # a grove: clumps of trees on both flanks, the middle open (a crowd marching
        # on the gate jammed at a lone rock there)
        s = [("tree", -12, 12), ("tree", -14, 15), ("tree", -10, 18), ("tree", 11, 22), ("tree", 13, 25),
             ("tree", 9, 28)]
    elif kind == 3:  # a broken wall: a line of rocks with two openings
        s = [("rock", -14, 15, 6, 1.6), ("rock", 0, 15, 8, 1.6), ("rock", 14, 15, 6, 1.6), ("tree", -6, 26),
             ("tree", 7, 29)]
    else:            # boulders staggered down both sides of the field (not in the middle: a crowd
        # marching on the gate jams at the corner of a rock on its way)
        s = [("rock", -9, 11, 4, 2), ("rock", 9, 12, 4, 2), ("rock", -11, 25, 3, 3),
             ("rock", 11, 27, 3, 3), ("tree", -15, 31), ("tree", 15, 31)]
    if turn >= 2:  # later rounds have a tree more in the open
        s.append(("tree", -3, 33))
    out = []
    for item in s:
        x = max(-17.0, min(17.0, item[1] * flip + shift))
        out.append((item[0], round(x, 2)) + tuple(item[2:]))
    return out


def campaign():
    """Every level's layout and army, in play order."""
    levels = []
    for level in range(1, LEVEL_COUNT + 1):
        # The gate wanders across the back of the field and nearer or further from the army.
        gate_x = [0, 0, -3, 3, 0, -5, 4, -2, 5, 0, -4, 2, -6, 6, 0, 3, -3, 5, -5, 0][level - 1]
        gate_z = [-10, -10, -9, -11, -10, -8, -12, -9, -11, -10, -8, -12, -10, -9, -11, -8, -12, -10, -9, -10][level - 1]
        z0 = ENEMY_Z0 + [0, 0, 2, -2, 0, 3, -3, 1, 4, 0, -2, 2, 3, -1, 0, 4, 1, -3, 2, 0][level - 1]
        levels.append({
            "name": "Level%d" % level,
            "army": marching_order(level, wave(level), z0),
            "scenery": scenery_for(level),
            "gate": (gate_x, gate_z),
            "alert_z": gate_z + 14 + ((level - 1) % 3) * 2,
            "finish_line_z": gate_z + 4,
        })
    return levels


LEVELS = campaign()


# ---- framing ---------------------------------------------------------------------------------------

GATE_Z = -10.0
GROUND_DRAWN = 440.0  # metres of ground drawn around a level's field: its edges are past the fog
# Troops meet the army no further out than this in front of the gate (the automatic player keeps
# its melee troops within it too, and they run out at enemies in sensor reach).
MELEE_REACH = 18.0
SENSOR_REACH = 8.0
CAMERA_PITCH = 32.0     # degrees down from the horizon
CAMERA_DISTANCE = 25.0  # metres from the point the camera looks at, along the view
THUMB_ZONE = 5.0        # metres in front of the gate that must stay above the action row


def expected_clash_z(army, gate_z=GATE_Z):
    """Where the first clash of a level happens: the army's front marches on the gate and meets
    the troops that run out at it from the edge of their reach."""
    front = min(z for _, _, z in army)
    return min(front - 8.0, gate_z + MELEE_REACH + SENSOR_REACH - 10.0)


def camera_mark(army, gate_z=GATE_Z, gate_x=0.0):
    """The camera of a level as a function of its layout: from straight behind the gate it looks
    at the middle between the expected first clash and the ground in front of the gate, so the
    clash sits in the middle of a portrait screen with its units standing tall, and the ground
    where troops are placed stays above the action row, under the player's thumb. A gate off the
    middle of the field draws the camera half way towards it."""
    aim = (expected_clash_z(army, gate_z) + gate_z + THUMB_ZONE) / 2
    pitch = math.radians(CAMERA_PITCH)
    # Aim at the middle of a unit's height rather than its feet.
    y = 1.2 + CAMERA_DISTANCE * math.sin(pitch)
    z = aim - CAMERA_DISTANCE * math.cos(pitch)
    return [round(gate_x * 0.5, 2), round(y, 2), round(z, 2)], [CAMERA_PITCH, 0, 0]


GATE_STONE = [0.66, 0.60, 0.52, 1]
GATE_TRIM = [0.50, 0.45, 0.38, 1]
GATE_WOOD = [0.45, 0.27, 0.13, 1]


def gate_looks(i):
    """The gate as the player should read it: a low wall with battlements, a tower at each end
    and a doorway in the middle (the looks only; its trigger is the game's). Looks of the gate
    object, so segment i stands (i - 1) * 4 along it; the door itself is door_looks()."""
    x = (i - 1) * 4
    if i == 1:  # the doorway: posts either side of a 1.8 wide opening, a lintel over it
        wall = [look("Box", (1.1, 1.8, 1.2), (x + k * 1.45, 0.9, 0), GATE_STONE) for k in (-1, 1)]
        wall += [look("Box", (2.0, 0.2, 1.2), (x, 1.7, 0), GATE_STONE),
                 look("Box", (2.2, 0.25, 1.35), (x, 1.7, 0), GATE_TRIM)]
    else:
        wall = [look("Box", (4, 1.8, 1.2), (x, 0.9, 0), GATE_STONE)]
    wall += [look("Box", (0.7, 0.45, 1.25), (x - 1.5 + k * 1.0, 2.02, 0), GATE_TRIM) for k in range(4)]
    if i != 1:
        end = x + (-1.8 if i == 0 else 1.8)
        wall += [look("Cylinder", (1.3, 3.0, 1.3), (end, 1.5, 0), GATE_STONE),
                 look("Cone", (1.6, 1.2, 1.6), (end, 3.6, 0), [0.62, 0.20, 0.16, 1])]
    return wall


def door_looks():
    """The wooden door in the doorway, with its iron bands: what bursts when the gate breaks (looks
    of the middle piece, which stands at the doorway)."""
    return [look("Box", (1.84, 1.6, 1.0), (0, 0.8, 0), GATE_WOOD),
            look("Box", (1.88, 0.12, 1.04), (0, 0.45, 0), DARK),
            look("Box", (1.88, 0.12, 1.04), (0, 1.15, 0), DARK)]


# A level stands on a ground whose top is this high: the height at which placement settles the
# hurdles of a chain, so every hurdle, first or settled, stands on the ground.
GROUND_TOP = 0.5


# The five grounds the levels cycle through (scenery_for's kinds, in order), each with a look of its
# own: the pattern the renderer draws it with, the ground's two shades, the road's colour and the
# sky from its top down to the haze at the horizon (which the far ground fades into as well).
GROUNDS = [
    # meadow: lush grass in patches under a clear blue sky
    {"pattern": "Grass", "base": [0.40, 0.66, 0.28], "accent": [0.24, 0.48, 0.19], "road": [0.62, 0.49, 0.33],
     "skyTop": [0.24, 0.50, 0.90], "skyHorizon": [0.72, 0.86, 0.97]},
    # a pass high in the hills: snow with blue hollows under a cold pale sky
    {"pattern": "Snow", "base": [0.93, 0.95, 0.98], "accent": [0.70, 0.77, 0.90], "road": [0.52, 0.47, 0.44],
     "skyTop": [0.40, 0.53, 0.72], "skyHorizon": [0.84, 0.88, 0.93]},
    # a grove in late summer: dry cracked earth under a warm hazy sky
    {"pattern": "Earth", "base": [0.58, 0.44, 0.27], "accent": [0.45, 0.42, 0.22], "road": [0.74, 0.62, 0.45],
     "skyTop": [0.42, 0.58, 0.80], "skyHorizon": [0.93, 0.84, 0.66]},
    # a broken wall: old flagstones under an overcast sky
    {"pattern": "Stone", "base": [0.58, 0.57, 0.53], "accent": [0.44, 0.46, 0.42], "road": [0.47, 0.39, 0.30],
     "skyTop": [0.44, 0.48, 0.58], "skyHorizon": [0.78, 0.78, 0.80]},
    # boulders in the desert: rippled sand under a hot sky
    {"pattern": "Sand", "base": [0.90, 0.77, 0.52], "accent": [0.78, 0.60, 0.38], "road": [0.66, 0.50, 0.34],
     "skyTop": [0.16, 0.42, 0.82], "skyHorizon": [0.98, 0.88, 0.70]},
]
ROAD_WIDTH = 5.2
GROUND_Z = 20.0  # where the ground object stands in its level: its road is written relative to it
ROAD_FAR_Z = 75.0  # the road runs on past the army into the haze


def ground_of(level):
    return GROUNDS[(level - 1) % 5]


def road_line(spec):
    """The road from behind the gate to past the army, as a few points (x, z) of the level: straight
    where the field is open, bending through the gap where scenery stands across its way (the way
    the army goes round it). Each band of scenery that blocks the straight line gives one point, in
    the free stretch nearest the line."""
    gate_x, gate_z = spec["gate"]
    army = spec["army"]
    army_x = round(sum(u[1] for u in army) / len(army), 2)
    army_z = min(u[2] for u in army)
    half = ROAD_WIDTH / 2 + 0.4

    def blocked(z):
        spans = []
        for s in spec["scenery"]:
            if s[0] == "tree":
                w, d = 1.8, 1.8
            else:
                w, d = s[3], s[4]
            if abs(z - s[2]) < d / 2 + 0.5:
                spans.append((s[1] - w / 2 - half, s[1] + w / 2 + half))
        return spans

    def free_x(z, want):
        spans = blocked(z)
        if not any(a < want < b for a, b in spans):
            return want
        # The nearest x outside every span: the ends of the spans are the candidates.
        options = [e for a, b in spans for e in (a, b) if not any(a2 < e < b2 for a2, b2 in spans)]
        return min(options, key=lambda e: abs(e - want))

    points = [(gate_x, gate_z - 3)]
    z = gate_z + 1.0
    band = []
    while z < army_z:
        t = (z - gate_z) / (army_z - gate_z)
        want = gate_x + (army_x - gate_x) * t
        x = free_x(z, want)
        if abs(x - want) > 0.01:
            band.append((x, z))
        elif band:
            points.append(band[len(band) // 2])
            band = []
        z += 0.5
    if band:
        points.append(band[len(band) // 2])
    points += [(army_x, army_z), (army_x, ROAD_FAR_Z)]
    # One round of corner cutting, so the road sweeps through its bends, where the points allow.
    if 2 * (len(points) - 1) <= 8:
        cut = [points[0]]
        for i, (a, b) in enumerate(zip(points, points[1:])):
            k = min(0.25, 5.0 / max(1e-6, math.hypot(b[0] - a[0], b[1] - a[1])))  # at most 5 m from a corner
            q = (a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k)
            r = (b[0] + (a[0] - b[0]) * k, b[1] + (a[1] - b[1]) * k)
            cut += ([q] if i > 0 else []) + ([r] if i < len(points) - 2 else [])
        points = cut + [points[-1]]
    assert len(points) <= 8, "%s: the road has %d points, the renderer draws 8" % (spec["name"], len(points))
    return [[round(x, 2), round(z - GROUND_Z, 2)] for x, z in points]


def ground_style(spec, level):
    """How the renderer draws a level's ground, road and sky (it reads this and nothing else of
    the level's look); the battle never sees it. The road's points are in the ground's own space."""
    g = ground_of(level)
    return comp("GroundStyle", pattern=g["pattern"], accent=g["accent"] + [1], roadColor=g["road"] + [1],
                skyTop=g["skyTop"] + [1], skyHorizon=g["skyHorizon"] + [1], roadWidth=ROAD_WIDTH,
                road=road_line(spec))


def level_root(index, spec):
    name, army, scenery = spec["name"], spec["army"], spec["scenery"]
    gate_x, gate_z = spec["gate"]
    # Each kind of ground has its own shade, a little lighter or darker from one round to the next.
    shade = [1.0, 0.96, 1.03, 0.93][index // 5 % 4]
    ground_color = [round(min(1.0, c * shade), 3) for c in ground_of(index + 1)["base"]] + [1]
    ground, turn = index % 5, index // 5
    kit = GROUND_KITS[ground]
    sc, trees = [], 0
    for i, s in enumerate(scenery):
        if s[0] == "tree":
            sc.append(scenery_tree("Tree%d" % i, s[1], s[2], kit["trees"][trees % len(kit["trees"])]))
            trees += 1
        else:
            sc.append(scenery_rock("Rock%d" % i, s[1], s[2], s[3], s[4], ruin=kit["ruin"]))
    units = []
    for i, (kind, x, z) in enumerate(army):
        units.append({"name": "%s%d" % (kind, i), "template": kind, "position": [x, 0, z], "rotation": [0, 180, 0]})
    # Only the door bursts when the gate breaks: the wall and its towers are looks of the gate
    # itself (whose own body never breaks), the door is the middle piece's; the pieces at the wall's
    # ends have no looks left to hide, and their rubble flies from the wall as ever.
    gate_pieces = [obj("Piece%d" % (i + 1), [comp("FracturableBody", pieces=10, pieceSize=0.55, force=5,
                                                   color=GATE_WOOD if i == 1 else [0.62, 0.55, 0.45, 1])] +
                       (door_looks() if i == 1 else []), position=[(i - 1) * 4, 0, 0]) for i in range(3)]
    cam_pos, cam_rot = camera_mark(army, gate_z, gate_x)
    return obj(name, [], [
        obj("Ground", [comp("BoxCollider", size=[40, 1, 100], center=[0, -0.5, 0]),
                       comp("NavSurface", size=[40, 100], cellSize=0.5, agentRadius=0.5),
                       # The ground is drawn far wider than the field units walk on, so the view
                       # never ends in its edge; it fades into the sky at the horizon.
                       look("Box", (GROUND_DRAWN, 0.2, GROUND_DRAWN), (0, -0.1, 0), ground_color, shadow=False),
                       ground_style(spec, index + 1)],
            layer="GD", position=[0, 0, 20]),
        obj("Finish", [comp("HealthSystem", Health=100000)], tag="Finish", position=[gate_x, 0, gate_z - 1]),
        obj("Gate", [comp("BoxCollider", isTrigger=True, size=[14, 3, 3.4], center=[0, 1.5, 0]),
                     comp("BreakableDamage", g1=name + "/Gate/Piece1", g2=name + "/Gate/Piece2", g3=name + "/Gate/Piece3"),
                     comp("FracturableBody", pieces=0)] + [l for i in range(3) for l in gate_looks(i)],
            gate_pieces, position=[gate_x, 0, gate_z]),
        obj("AlertZone", [comp("BoxCollider", isTrigger=True, size=[40, 3, 1], center=[0, 1.5, 0]),
                          comp("AttackAlert", AttackAlertIcon="Canvas/AlertIcon")], position=[0, 0, spec["alert_z"]]),
        obj("FinishLine", [comp("BoxCollider", isTrigger=True, size=[40, 3, 1], center=[0, 1.5, 0]),
                           comp("FinishLine")], position=[0, 0, spec["finish_line_z"]]),
        obj("Scenery", dressing(ground, -1 if turn % 2 else 1), sc),
        obj("EnemySpawner", [comp("EnemySpawnManager", enemySpawnContainer=name + "/Enemies")]),
        obj("Enemies", [], units, active=False),
        obj("PlayerSpawn", position=[gate_x, 0, gate_z - 4]),
        obj("CameraMark", position=cam_pos, rotation=cam_rot),
    ], active=False, position=[0, GROUND_TOP, 0])


# ---- the UI ----------------------------------------------------------------------------------------

HOME_TITLE_Y = 680  # the home screen's title; its subtitle stands 150 below it
# The end screens' titles (their boxes down to 250); the stars of a win or the tip of a loss stand
# under them, and the attempt's numbers between those and the button.
END_TITLE_Y = 330

def rect(amin, amax, pivot, pos, size):
    return comp("RectTransform", anchorMin=list(amin), anchorMax=list(amax), pivot=list(pivot),
                anchoredPosition=list(pos), sizeDelta=list(size))


def centered(pos, size):
    return rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), pos, size)


def fill():
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0))


def label(name, text, pos, size, font=40, color=WHITE, anchors=None):
    r = centered(pos, size) if anchors is None else anchors
    return obj(name, [r, comp("Text", text=text, fontSize=font, color=color, raycastTarget=False)])


def button(name, pos, size, target, op, color, sprite="button", children=(), extra=(), anchors=None):
    r = centered(pos, size) if anchors is None else anchors
    return obj(name, [r, comp("Image", sprite=sprite, color=color),
                      comp("Button", onClickTarget=target, onClickOp=op)] + list(extra), list(children))


# The action row: a control per kind and the shop's, side by side, each with its picture, its
# energy and what one placement costs, so nothing overlaps at any phone's aspect ratio.
ACTION_COUNT = len(KINDS) + 1
ACTION_STEP = 1080 // ACTION_COUNT
ACTION_WIDTH = ACTION_STEP - 16
ACTION_HEIGHT = 230
ACTION_ROW_Y = 0  # the row's panel (300 tall, the controls in its middle) from the bottom edge
ACTION_X = [(2 * i - (ACTION_COUNT - 1)) * ACTION_STEP // 2 for i in range(ACTION_COUNT)]
SLOT = [0.14, 0.18, 0.28, 0.94]
# A control's captions (its level or name and its cost on top, its energy under the picture): at 36
# their capitals stand 11 px tall on a 540x960 phone.
CAPTION_FONT = 36
CAPTION_LEVEL = ((-30, 88), (136, 44))
CAPTION_COST = ((68, 88), (56, 44))
SELECTED = [0.06, 0.30, 0.75, 1]  # white text stays readable on it (contrast above 4.5)
COST = [1, 0.85, 0.3, 1]


def action_button(name, x, op, bar, sprite, unique, capacity, total, speed, start):
    path = "Canvas/ActionButtonsPanel/" + name
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    children = [
        obj("Normal", [fill(), comp("Image", sprite="slot", color=SLOT, raycastTarget=False)]),
        obj("Selected", [fill(), comp("Image", sprite="slot-selected", color=SELECTED, raycastTarget=False,
                                       enabled=False)]),
        obj("Picture", [centered((0, 14), (96, 96)), comp("Image", sprite=sprite + "1", nativeSize=[96, 96],
                                                           raycastTarget=False)]),
        label("Cost", str(capacity), CAPTION_COST[0], CAPTION_COST[1], CAPTION_FONT, COST),
    ]
    extra = []
    if bar:
        children += [
            label("Level", "Level 1", CAPTION_LEVEL[0], CAPTION_LEVEL[1], CAPTION_FONT),
            label("Energy", "0", (0, -50), (w - 20, 44), CAPTION_FONT),
            obj("Bar", [centered((0, -88), (w - 30, 20)), comp("Slider", maxValue=total, value=start)], [
                obj("Fill", [fill(), comp("Image", sprite="bar", color=[0.27, 0.78, 1, 1], raycastTarget=False)]),
            ]),
        ]
        extra.append(comp("RestoreButtonHealth", Text=path + "/Energy", value=start, Capacity=capacity,
                          totalValue=total, speed=speed, UniqueId=unique, PlayerLevelText=path + "/Level",
                          slider=path + "/Bar", fillingSprite=path + "/Bar/Fill"))
    return button(name, (x, 0), (w, h), "GameManager", op, [1, 1, 1, 0.0], "button", children, extra)


def sharing_button(kind, x):
    """A kind that spends another button's bar (the gunner, from the bow's) says so where the others
    show their energy."""
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    cost = kind_named(kind["shares"])["bar"]["capacity"]
    path = "Canvas/ActionButtonsPanel/" + kind["control"]
    return button(kind["control"], (x, 0), (w, h), "GameManager", kind["select"], SLOT, "slot", [
        label("Label", kind["label"], CAPTION_LEVEL[0], CAPTION_LEVEL[1], CAPTION_FONT),
        label("Cost", str(cost), CAPTION_COST[0], CAPTION_COST[1], CAPTION_FONT, COST),
        obj("Picture", [centered((0, 14), (96, 96)), comp("Image", sprite=kind["picture"], raycastTarget=False)]),
        label("Shares", kind["shares_text"], (0, -50), (w - 8, 44), CAPTION_FONT, [0.8, 0.9, 1, 1]),
        # The bar it spends from, drawn as the other control draws it (SharedBar follows it).
        obj("Bar", [centered((0, -88), (w - 30, 20)), comp("Slider", maxValue=1, value=0)], [
            obj("Fill", [fill(), comp("Image", sprite="bar", color=[0.27, 0.78, 1, 1], raycastTarget=False)]),
        ]),
    ], [comp("SharedBar", source="Canvas/ActionButtonsPanel/%s/Bar" % kind["shares"], bar=path + "/Bar")])


def kind_button(kind, x):
    if "shares" in kind:
        return sharing_button(kind, x)
    b = kind["bar"]
    return action_button(kind["control"], x, kind["select"], True, kind["picture"], b["unique"], b["capacity"],
                         b["total"], b["speed"], b["start"])


def shop_button(x):
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    return button("UpgradeButton", (x, 0), (w, h), "GameManager", "ActivaeUpgradeUI", [0.08, 0.40, 0.18, 1], "button", [
        obj("Picture", [centered((0, 24), (96, 96)), comp("Image", sprite="coin", color=[1, 0.85, 0.3, 1],
                                                           raycastTarget=False)]),
        label("Label", "SHOP", (0, -60), (w - 20, 50), 36),
        shop_badge((w // 2 - 36, h // 2 - 36)),
    ])


def upgrade_entry(name, y, target_button, title, prices, sprite, next_levels):
    """An entry of the shop in two columns: what it upgrades (title, what the next level gives,
    the level pips and the level) on the left, the price on the right."""
    path = "Canvas/UpgradePanel/" + name
    marks = [obj("L%d" % i, [centered((-390 + i * 44, -52), (30, 30)),
                             comp("Image", sprite="pip", color=[1, 0.85, 0.25, 1], raycastTarget=False)],
                 active=False) for i in range(1, 7)]
    fields = dict(referanceButton="Canvas/ActionButtonsPanel/" + target_button, LevelToUpgrade=1,
                  ParticleHandler="Canvas/UpgradePanel/Sparkle", priceText=path + "/Price", LevelText=path + "/LevelLabel")
    for i in range(1, 7):
        fields["level%d" % i] = path + "/L%d" % i
        fields["level%dPrice" % i] = prices[i - 1]
        fields["levelBtn%d" % i] = "%s%d" % (sprite, i)
    hint = comp("LevelHint", label=path + "/Next", button="Canvas/ActionButtonsPanel/" + target_button,
                hints="|".join(next_levels))
    return button(name, (0, y), (820, 200), path, "UpdateLevelStatus", [0.2, 0.25, 0.38, 0.95], "panel", [
        label("Title", title, (-150, 56), (480, 56), 42),
        label("Next", "", (0, 0), (780, 48), 36, [0.8, 0.9, 1, 1]),
        label("LevelLabel", "Level 1", (10, -52), (170, 48), 36, [0.8, 0.9, 1, 1]),
        label("Price", "$0", (290, 56), (200, 64), 46, [1, 0.85, 0.25, 1]),
    ] + marks, [comp("UpgradeReferanceScript", **fields), hint])


# Tap to play shows the action buttons by scaling their panel to (1.425, 2.87, 1); the panel's
# contents are authored in those squeezed units so that they come out right once scaled.
PANEL_SCALE = (1.425, 2.87)


def squeeze(o):
    for c in o.get("components", []):
        if c["type"] == "RectTransform":
            c["anchoredPosition"] = [round(c["anchoredPosition"][0] / PANEL_SCALE[0], 3),
                                     round(c["anchoredPosition"][1] / PANEL_SCALE[1], 3)]
            c["sizeDelta"] = [round(c["sizeDelta"][0] / PANEL_SCALE[0], 3), round(c["sizeDelta"][1] / PANEL_SCALE[1], 3)]
        if c["type"] == "Text":
            c["fontSize"] = round(c["fontSize"] / PANEL_SCALE[1], 3)
        if c["type"] == "Image" and "nativeSize" in c:
            c["nativeSize"] = [round(c["nativeSize"][0] / PANEL_SCALE[0], 3), round(c["nativeSize"][1] / PANEL_SCALE[1], 3)]
    for ch in o.get("children", []):
        squeeze(ch)
    return o


def kind_upgrade_entry(kind, i):
    """The shop's entries stand one under the other, in the order of the kinds."""
    shop = kind["shop"]
    return upgrade_entry(shop["entry"], 230 - 220 * i, kind["control"], shop["title"], shop["prices"], kind["picture"],
                         shop["next"])


def canvas():
    top = lambda pos, size: rect((0.5, 1), (0.5, 1), (0.5, 1), pos, size)
    bottom = lambda pos, size: rect((0, 0), (1, 0), (0.5, 0), pos, size)
    action_row = [kind_button(k, ACTION_X[i]) for i, k in enumerate(KINDS)] + [shop_button(ACTION_X[len(KINDS)])]
    return teaching(obj("Canvas", [comp("Canvas", referenceResolution=[1080, 1920], expand=True)], [
        obj("HomePanel", [fill(), comp("Image", sprite="", color=[0.04, 0.06, 0.1, 0.55])], [
            # Title and subtitle stand high, so a level's card fits between them and the next level.
            label("Title", "BATTLE", (0, HOME_TITLE_Y), (900, 200), 150, [1, 0.85, 0.25, 1]),
            label("Subtitle", "Choose a troop below, then hold a finger on the field", (0, HOME_TITLE_Y - 150), (1000, 80),
                  44),
            obj("NextLevel", [centered((0, 130), (700, 90)),
                              comp("Text", text="", fontSize=60, color=[1, 0.85, 0.25, 1], raycastTarget=False),
                              comp("LevelHint", label="Canvas/HomePanel/NextLevel")]),
            button("TapToPlayButton", (0, -300), (620, 190), "UIManager", "TapToPlay", [0.72, 0.28, 0.02, 1], "button",
                   [label("Label", "TAP TO PLAY", (0, 0), (600, 120), 70)]),
        ] + home_controls() + home_shop() + home_stars() + horde_home()),
        obj("GameplayPanel", [fill()], [
            # Between the pause and speed buttons (top left) and the cash (top right).
            label("LevelLabel", "Level 1", (0, 0), (360, 90), 64,
                  anchors=rect((0.5, 1), (0.5, 1), (0.5, 1), (-20, -40), (360, 90))),
        ] + battle_controls(), active=False),
        obj("CashPanel", [top((360, -40), (300, 90)), comp("Image", sprite="pill", color=[0.05, 0.07, 0.12, 0.8])], [
            label("PlayerCash", "$0", (0, 0), (280, 80), 48, [1, 0.85, 0.25, 1]),
        ], active=False),
        obj("ActionButtonsPanel", [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, ACTION_ROW_Y),
                                        (1080 / PANEL_SCALE[0], 300 / PANEL_SCALE[1]))],
            [squeeze(b) for b in action_row], scale=[0, 0, 0]),
        obj("CompletePanel", [fill(), comp("Image", sprite="", color=[0.03, 0.12, 0.05, 0.82]), comp("SceneLoad")], [
            label("Title", "VICTORY", (0, END_TITLE_Y), (900, 160), 130, [0.55, 1, 0.55, 1]),
            button("NextLevelButton", (0, -250), (600, 180), "Canvas/CompletePanel", "ReloadScene", [0.08, 0.45, 0.18, 1],
                   "button", [label("Label", "NEXT LEVEL", (0, 0), (580, 120), 64)]),
        ] + end_shop("CompletePanel") + complete_stars(), active=False),
        obj("FailPanel", [fill(), comp("Image", sprite="", color=[0.15, 0.03, 0.03, 0.82]), comp("SceneLoad")], [
            label("Title", "DEFEAT", (0, END_TITLE_Y), (900, 160), 130, [1, 0.45, 0.4, 1]),
            button("RetryButton", (0, -250), (600, 180), "Canvas/FailPanel", "ReloadScene", [0.70, 0.18, 0.12, 1], "button",
                   [label("Label", "RETRY", (0, 0), (580, 120), 64)]),
        ] + end_shop("FailPanel"), active=False),
        # After the end screens, so that the shop opened from one of them is drawn and touched above it.
        upgrade_panel(),
        obj("AlertIcon", [top((0, -200), (160, 160)), comp("Image", sprite="alert", color=[1, 0.25, 0.2, 1],
                                                          raycastTarget=False)],
            [label("Mark", "!", (0, 0), (160, 160), 120)], active=False),
    ] + overlay_controls() + controls_objects() + shop_objects() + stars_objects() + hand_objects()))


# ---- the player's controls beside the battle: pause, speed, settings, the first-run hint --------------
# They sit on the canvas, after everything else there: the battle's own objects keep their order.

CONTROL_BG = [0.14, 0.18, 0.28, 0.92]
FINGER = 124  # the least side of a control: 44.8 CSS px on a 390-wide phone (its scale is 390/1080)


def text_size_setting():
    # "Settings.TextSize": 100, 125 and 150 % round again, every text drawn so at once.
    return ("TextSizeToggle", "TextSizeLabel", "CycleTextSize")


def sound_and_music_row():
    # Two short on/off toggles of one kind share a row, each half as wide: the panel keeps its rows
    # a finger tall and apart with the text size and the language in it too.
    return (("SoundToggle", "SoundLabel", "ToggleSound"), ("MusicToggle", "MusicLabel", "ToggleMusic"))


SETTING_BESIDE = 132  # from the first row's centre up to the title's, from the last row's down to CLOSE
SETTING_MARGIN = 160  # what the frame adds above the title and below CLOSE, together
SETTING_FRAME_MOST = 1900  # the settings' frame stays inside the 1920-tall layout, landscape screens too
SETTING_PAIR_GAP = 20  # between the two halves of a row that holds two toggles
SETTING_ROWS = [  # object, label, operation; or two of them side by side
    sound_and_music_row(),
    ("VolumeRow", "VolumeLabel", None),
    ("VibrationToggle", "VibrationLabel", "ToggleVibration"),
    ("ColourBlindToggle", "ColourBlindLabel", "ToggleColourBlind"),
    ("ShowFpsToggle", "ShowFpsLabel", "ToggleShowFps"),
    ("SpeedToggle", "SpeedLabel", "ToggleSpeed"),
    ("HintsToggle", "HintsLabel", "ToggleHints"),
    ("ScreenShakeToggle", "ScreenShakeLabel", "ToggleScreenShake"),
    ("ReduceMotionToggle", "ReduceMotionLabel", "ToggleReduceMotion"),
    ("LeftHandedToggle", "LeftHandedLabel", "ToggleLeftHanded"),
    text_size_setting(),
]


def language_row():
    # The language of the drawn text ("Settings.Language"): each press takes the next one. Its label
    # names the language in English; the renderer draws it, like every text, in the chosen one.
    return ("LanguageButton", "LanguageLabel", "CycleLanguage")


SETTING_ROWS.append(language_row())
# The rows stand a finger tall and a few pixels apart, as far apart as the frame allows (8 at most).
SETTING_STEP = min(FINGER + 8, (SETTING_FRAME_MOST - 2 * SETTING_BESIDE - SETTING_MARGIN) // (len(SETTING_ROWS) - 1))
assert SETTING_STEP >= FINGER + 4, (
    f"{len(SETTING_ROWS)} settings rows no longer fit a {SETTING_FRAME_MOST}-tall frame a finger ({FINGER}) tall and "
    f"{FINGER + 4} apart: pair two short toggles on one row (see sound_and_music_row)")


def corner(pos, size, right=False):
    x = 1 if right else 0
    return rect((x, 1), (x, 1), (x, 1), pos, size)


def home_controls():
    return [button("HomeSettingsButton", (0, -520), (420, 130), "Canvas/Controls", "OpenSettings", CONTROL_BG, "button",
                   [label("Label", "SETTINGS", (0, 0), (400, 90), 52)])]


def battle_controls():
    return [
        button("PauseButton", None, None, "Canvas/Controls", "Pause", CONTROL_BG, "button",
               [label("Label", "II", (0, 0), (120, 100), 60)], anchors=corner((30, -30), (FINGER, FINGER))),
        button("SpeedButton", None, None, "Canvas/Controls", "ToggleSpeed", CONTROL_BG, "button",
               [label("Label", "1x", (0, 0), (120, 100), 52)], anchors=corner((174, -30), (FINGER, FINGER))),
    ]


SETTING_ROW_WIDTH = 760


def setting_row(row, y):
    # The objects of one row of the settings panel (an entry of SETTING_ROWS), its centre `y` above the screen's.
    if isinstance(row[0], tuple):  # two toggles side by side, each half the row
        half = (SETTING_ROW_WIDTH - SETTING_PAIR_GAP) // 2
        side = (half + SETTING_PAIR_GAP) // 2
        return [toggle_button(row[0], -side, y, half), toggle_button(row[1], side, y, half)]
    name, text_name, op = row
    if op is None:  # the volume: a value between its two buttons
        return [obj(name, [centered((0, y), (SETTING_ROW_WIDTH, FINGER))], [
            label(text_name, "VOLUME: 80", (0, 0), (440, 90), 42),
            button("VolumeDownButton", (-318, 0), (FINGER, FINGER), "Canvas/Controls", "VolumeDown", CONTROL_BG, "button",
                   [label("Label", "-", (0, 0), (110, 100), 64)]),
            button("VolumeUpButton", (318, 0), (FINGER, FINGER), "Canvas/Controls", "VolumeUp", CONTROL_BG, "button",
                   [label("Label", "+", (0, 0), (110, 100), 64)]),
        ])]
    return [toggle_button(row, 0, y, SETTING_ROW_WIDTH)]


def toggle_button(row, x, y, width):
    name, text_name, op = row
    return button(name, (x, y), (width, FINGER), "Canvas/Controls", op, CONTROL_BG, "button",
                  [label(text_name, "", (0, 0), (width - 20, 90), 42)])


def overlay_controls():
    # The rows, the title above them and CLOSE below, centred on the screen in a frame around them all.
    first = (len(SETTING_ROWS) - 1) * SETTING_STEP // 2
    last = first - (len(SETTING_ROWS) - 1) * SETTING_STEP
    frame = first - last + 2 * SETTING_BESIDE + SETTING_MARGIN
    rows = [o for i, row in enumerate(SETTING_ROWS) for o in setting_row(row, first - i * SETTING_STEP)]
    return [
        obj("OnboardingHand", [rect((0.5, 0), (0.5, 0), (0.5, 0.5), (-390, 380), (150, 150)),
                               comp("Image", sprite="hand", color=[1, 1, 1, 0.95], raycastTarget=False)], active=False),
        obj("FpsLabel", [corner((-30, -150), (260, 60), right=True),
                         comp("Text", text="", fontSize=40, color=[0.7, 1, 0.7, 1], raycastTarget=False)], active=False),
        obj("PausePanel", [fill(), comp("Image", sprite="", color=[0.03, 0.04, 0.08, 0.7]), comp("SceneLoad")], [
            label("Title", "PAUSED", (0, 380), (900, 180), 120, [1, 0.85, 0.25, 1]),
            button("ResumeButton", (0, 120), (600, 170), "Canvas/Controls", "Resume", [0.08, 0.45, 0.18, 1], "button",
                   [label("Label", "RESUME", (0, 0), (580, 110), 64)]),
            button("RestartButton", (0, -90), (600, 170), "Canvas/PausePanel", "ReloadScene", [0.8, 0.3, 0.2, 1], "button",
                   [label("Label", "RESTART", (0, 0), (580, 110), 64)]),
            button("SettingsButton", (0, -300), (600, 170), "Canvas/Controls", "OpenSettings", CONTROL_BG, "button",
                   [label("Label", "SETTINGS", (0, 0), (580, 110), 64)]),
        ], active=False),
        obj("SettingsPanel", [fill(), comp("Image", sprite="", color=[0.03, 0.04, 0.08, 0.75])], [
            obj("Frame", [centered((0, 0), (900, frame)), comp("Image", sprite="panel", color=[0.05, 0.07, 0.12, 0.95])]),
            label("Title", "SETTINGS", (0, first + SETTING_BESIDE), (800, 120), 84, [1, 0.85, 0.25, 1]),
        ] + rows + [
            button("CloseSettingsButton", (0, last - SETTING_BESIDE), (420, FINGER), "Canvas/Controls", "CloseSettings", [0.55, 0.2, 0.2, 1],
                   "button", [label("Label", "CLOSE", (0, 0), (400, 90), 52)]),
        ], active=False),
    ]


def controls_objects():
    s = "Canvas/SettingsPanel/"
    return [
        obj("Controls", [comp("GameControls", pauseButton="Canvas/GameplayPanel/PauseButton",
                              pausePanel="Canvas/PausePanel", settingsPanel="Canvas/SettingsPanel",
                              fpsLabel="Canvas/FpsLabel", speedLabel="Canvas/GameplayPanel/SpeedButton/Label",
                              soundText=s + "SoundToggle/SoundLabel", volumeText=s + "VolumeRow/VolumeLabel",
                              musicText=s + "MusicToggle/MusicLabel", vibrationText=s + "VibrationToggle/VibrationLabel",
                              colourBlindText=s + "ColourBlindToggle/ColourBlindLabel",
                              showFpsText=s + "ShowFpsToggle/ShowFpsLabel", speedText=s + "SpeedToggle/SpeedLabel",
                              hintsText=s + "HintsToggle/HintsLabel",
                              screenShakeText=s + "ScreenShakeToggle/ScreenShakeLabel",
                              reduceMotionText=s + "ReduceMotionToggle/ReduceMotionLabel",
                              leftHandedText=s + "LeftHandedToggle/LeftHandedLabel", handMirror="Canvas/Hands",
                              textSizeText=s + "TextSizeToggle/TextSizeLabel",
                              languageText=s + "LanguageButton/LanguageLabel"),
                         comp("Onboarding", hand="Canvas/OnboardingHand", gameplayPanel="Canvas/GameplayPanel",
                              buttonsMark="Canvas/ActionButtonsPanel/MeeleButton", buttonsPoint=[-390, 400],
                              fieldPoint=[0, 900])]),
    ]


# ---- the shop: its panel, SHOP on the home and end screens, the badges and the goal -----------------
# The panel is big and centred on the home and end screens and a compact sheet just above the action
# row in battle (ShopSheet switches them), so the first clash stays in view while the player buys.

SHOP_GREEN = [0.08, 0.40, 0.18, 1]
GOLD = [1, 0.85, 0.25, 1]
SHOP_PANEL = "Canvas/UpgradePanel"
# The battle's sheet, anchored to the bottom edge: it stands on the action row (whose controls end
# 265 up) and ends below 35 % of a 9:16 screen (672 of 1920), where the middle band of the clash
# begins. Its rows are a finger tall (44 CSS px on a 390-wide phone is 122 of the 1080).
SHEET_BOTTOM, SHEET_SIZE = 273, (1060, 390)
SHEET_ROW = (900, 122)      # one entry per row, the close button in a column on the right
SHEET_ROW_Y = [126, 0, -126]
SHEET_ROW_X = -70
SHEET_ENTRY = {  # an entry's parts in the sheet: position, size and text size in the row
    "Title": ((-270, 28), (320, 52), 36),
    "Next": ((-95, -30), (670, 50), 36),
    "LevelLabel": ((0, 28), (160, 52), 36),
    "Price": ((355, 0), (170, 80), 40),
}


def shop_badge(pos, size=52):
    """The mark on a SHOP control while the cash reaches something to buy (ShopGoal shows it)."""
    return obj("Badge", [centered(pos, (size, size)), comp("Image", sprite="circle", color=[0.9, 0.12, 0.1, 1],
                                                           raycastTarget=False),
                         comp("Text", text="!", fontSize=round(size * 0.7), color=WHITE, raycastTarget=False)],
               active=False)


def shop_control(name, pos, size=(420, 130)):
    """A SHOP button of a screen: it opens the upgrade panel through the battle manager's toggle."""
    w, h = size
    return button(name, pos, size, "GameManager", "ActivaeUpgradeUI", SHOP_GREEN, "button", [
        obj("Picture", [centered((-w // 2 + 70, 0), (76, 76)), comp("Image", sprite="coin", color=[1, 0.85, 0.3, 1],
                                                                     raycastTarget=False)]),
        label("Label", "SHOP", (30, 0), (w - 170, 90), 56),
        shop_badge((w // 2 - 34, h // 2 - 34)),
    ])


def home_shop():
    """Under the settings, clear of the middle of the home screen."""
    return [shop_control("HomeShopButton", (0, -710))]


def end_shop(panel):
    """Under the end screen's button: the cheapest purchase left, as a bar towards its price with a
    caption, and the SHOP that buys it."""
    path = "Canvas/%s/Goal" % panel
    return [
        obj("Goal", [centered((0, -435), (760, 110))], [
            label("Caption", "", (0, 24), (760, 54), 36, GOLD),
            obj("Bar", [centered((0, -30), (660, 26)), comp("Slider", minValue=0, maxValue=1, value=0)], [
                obj("Fill", [fill(), comp("Image", sprite="bar", color=[1, 0.78, 0.2, 1], raycastTarget=False)]),
            ]),
        ], active=False),
        shop_control(panel.replace("Panel", "") + "ShopButton", (0, -610)),
    ]


def upgrade_panel():
    panel_bg = [0.05, 0.07, 0.12, 0.9]
    return obj("UpgradePanel", [centered((0, 250), (900, 1080)), comp("Image", sprite="panel", color=panel_bg)], [
        # On the home and end screens the panel dims the screen under it and takes every touch: that
        # screen waits until the shop closes. The battle's sheet has none.
        obj("Blocker", [centered((0, 0), (8000, 8000)), comp("Image", sprite="", color=[0.01, 0.02, 0.05, 0.6])]),
        label("Heading", "UPGRADES", (0, 455), (800, 100), 70, GOLD),
        label("Wallet", "", (0, 368), (600, 56), 40, [0.8, 0.9, 1, 1]),
    ] + [kind_upgrade_entry(k, i) for i, k in enumerate(barred_kinds())] + [
        button("CloseUpgradeButton", (0, -420), (400, FINGER), "GameManager", "DeactivaeUpgradeUI",
               [0.55, 0.2, 0.2, 1], "button", [label("Label", "CLOSE", (0, 0), (380, 80), 48)]),
        obj("Sparkle", [comp("UIparticleHandler", UIParticle="Canvas/UpgradePanel/Sparkle"),
                        comp("ParticleSystem", playOnAwake=False, destroyOnEnd=False, duration=0.6,
                             color=[1, 0.85, 0.3, 1])]),
    ], active=False)


def sheet_place(path, pos, size, font=0, anchors=((0.5, 0.5), (0.5, 0.5), (0.5, 0.5)), mirrors=False):
    place = dict(object=path, anchorMin=list(anchors[0]), anchorMax=list(anchors[1]), pivot=list(anchors[2]),
                 anchoredPosition=list(pos), sizeDelta=list(size), fontSize=font)
    if mirrors:  # the sheet's columns follow the left hand's mirrored row
        place["mirrors"] = True
    return place


def close_sign(place):
    # The sheet's close column is a finger wide: no room for CLOSE in most languages, so it shows
    # the sign every language reads as close.
    place["text"] = "\u00d7"
    return place


def sheet_places():
    """Where the panel's objects go in the battle's sheet."""
    bottom = ((0.5, 0), (0.5, 0), (0.5, 0))
    places = [sheet_place(SHOP_PANEL, (0, SHEET_BOTTOM), SHEET_SIZE, anchors=bottom)]
    places += [dict(object=SHOP_PANEL + "/" + name, hidden=True) for name in ("Blocker", "Heading", "Wallet")]
    for i, k in enumerate(barred_kinds()):
        entry = SHOP_PANEL + "/" + k["shop"]["entry"]
        places.append(sheet_place(entry, (SHEET_ROW_X, SHEET_ROW_Y[i]), SHEET_ROW, mirrors=True))
        for part, (pos, size, font) in SHEET_ENTRY.items():
            places.append(sheet_place(entry + "/" + part, pos, size, font))
        places += [sheet_place(entry + "/L%d" % n, (90 + 24 * n, 28), (20, 20)) for n in range(1, 7)]
    close_w = SHEET_SIZE[0] // 2 - (SHEET_ROW_X + SHEET_ROW[0] // 2) - 20
    close_x = SHEET_SIZE[0] // 2 - 10 - close_w // 2
    places += [sheet_place(SHOP_PANEL + "/CloseUpgradeButton", (close_x, 0), (close_w, SHEET_SIZE[1] - 16), mirrors=True),
               close_sign(sheet_place(SHOP_PANEL + "/CloseUpgradeButton/Label", (0, 0), (close_w - 8, 110), 96))]
    return places


def shop_objects():
    ends = ("CompletePanel", "FailPanel")
    return [obj("Shop", [
        comp("ShopSheet", places=sheet_places()),
        comp("ShopGoal", entries=[SHOP_PANEL + "/" + k["shop"]["entry"] for k in barred_kinds()],
             badges=["Canvas/ActionButtonsPanel/UpgradeButton/Badge", "Canvas/HomePanel/HomeShopButton/Badge"] +
                    ["Canvas/%s/%sShopButton/Badge" % (p, p.replace("Panel", "")) for p in ends],
             goals=[dict(root="Canvas/%s/Goal" % p, bar="Canvas/%s/Goal/Bar" % p, caption="Canvas/%s/Goal/Caption" % p)
                    for p in ends],
             wallet=SHOP_PANEL + "/Wallet"),
    ])]

# ---- either hand: the action row and the controls beside it mirrored for the left thumb ---------------
# HandMirror mirrors these in their parents while "Settings.LeftHanded" is on: the row's controls
# (SHOP to the left edge), the pause and speed buttons to the top right, the cash to the top left
# and the level between them; the shop's sheet mirrors its own columns (its places marked so).

def hand_objects():
    row = ["Canvas/ActionButtonsPanel/" + k["control"] for k in KINDS] + ["Canvas/ActionButtonsPanel/UpgradeButton"]
    top = ["Canvas/GameplayPanel/" + n for n in ("PauseButton", "SpeedButton", "LevelLabel")]
    return [obj("Hands", [comp("HandMirror", objects=row + top + ["Canvas/CashPanel", "Canvas/FpsLabel"], sheet="Canvas/Shop")])]

# ---- the stars of each level: earned on a win, kept at their best, shown on the end and home screens ----

STAR_GOLD = [1, 0.82, 0.2, 1]
STAR_DIM = [1, 0.9, 0.65, 0.4]  # the outline of a star not earned (yet)
# The complete screen's three stars between its title's box (down to y 200) and its button, the
# middle one larger and higher; the home screen's three small stars of the next level under its "Next: Level N".
COMPLETE_STARS = [((-120, -6), 84), ((0, 2), 100), ((120, -6), 84)]
HOME_STARS = [((-72, 0), 58), ((0, 0), 58), ((72, 0), 58)]


def star_slot(name, pos, side, pops):
    """A star's place: its dim outline, and the gold star over it, hidden until earned (one that
    pops in starts at no size)."""
    return obj(name, [centered(pos, (side, side)), comp("Image", sprite="star-outline", color=STAR_DIM,
                                                         raycastTarget=False)], [
        obj("Gold", [fill(), comp("Image", sprite="star", color=STAR_GOLD, raycastTarget=False)], active=False,
            **({"scale": [0, 0, 1]} if pops else {})),
    ])


def complete_stars():
    return [obj("Stars", [centered((0, 190), (380, 104))],
                [star_slot("Star%d" % (i + 1), p, side, True) for i, (p, side) in enumerate(COMPLETE_STARS)])]


def home_stars():
    return [
        # The total of the best stars of every level, in the top left corner (where the battle
        # has its pause button), in a pill like the battle's cash.
        obj("StarTotal", [corner((30, -30), (300, 100)), comp("Image", sprite="pill", color=[0.05, 0.07, 0.12, 0.8],
                                                               raycastTarget=False)], [
            obj("Icon", [centered((-92, 0), (68, 68)), comp("Image", sprite="star", color=STAR_GOLD, raycastTarget=False)]),
            # Its box ends at the star's, so a larger text size keeps clear of it.
            label("Count", "0 / %d" % (3 * len(LEVELS)), (34, 0), (184, 80), 50, STAR_GOLD),
        ]),
        obj("NextStars", [centered((0, 44), (220, 64))],
            [star_slot("Star%d" % (i + 1), p, side, False) for i, (p, side) in enumerate(HOME_STARS)]),
    ]


def stars_objects():
    return [obj("LevelStars", [comp("LevelStars", completePanel="Canvas/CompletePanel",
                                    completeStars=["Canvas/CompletePanel/Stars/Star%d/Gold" % i for i in (1, 2, 3)],
                                    homeStars=["Canvas/HomePanel/NextStars/Star%d/Gold" % i for i in (1, 2, 3)],
                                    homeTotal="Canvas/HomePanel/StarTotal/Count")])]


# ---- teaching: a card for each new enemy kind, the tip on a loss, the walls pulse --------------------
# Worked out from the armies (wave()), so a change to the campaign moves the cards with it. The
# objects sit in panels of their own or after everything else on the canvas; the components that
# run them (src/feel/) only read the battle.

# What the card says of each enemy kind the first time a level brings it: its name, and what beats
# it in two short lines (the cause, then the remedy). The soldiers of the first level need none.
ENEMY_CARDS = {
    "EnemyThrower": ("Stone throwers", "Stone throwers outrange swords:", "put walls in front of them."),
    "EnemyHorseman": ("Horsemen", "Horsemen ride past swords:", "walls stop riders in their path."),
    "EnemyHorseArcher": ("Mounted archers", "Mounted archers shoot from afar:", "your archers outrange them."),
    "EnemyBossBrute": ("Boss: the Brute", "A boss takes many hits:", "upgrade in the SHOP, mass troops."),
    "EnemyBossKnight": ("Boss: the Black Knight", "A boss on horseback charges in:", "walls hold him for your troops."),
}
# The army kinds that walls answer: the throwers (walls take their stones) and every rider.
WALLS_ANSWER = ("EnemyThrower", "EnemyHorseman", "EnemyHorseArcher", "EnemyBossKnight")
BOSSES = ("EnemyBossBrute", "EnemyBossKnight")


def new_enemy_kinds():
    """(level name, template) for every enemy kind at the first level whose army has it, in play
    order and, within a level, in the order of ENEMY_CARDS."""
    seen, out = set(), []
    for level in range(1, LEVEL_COUNT + 1):
        army = wave(level)
        for kind in ENEMY_CARDS:
            if army.get(kind) and kind not in seen:
                seen.add(kind)
                out.append(("Level%d" % level, kind))
    missing = [k for k in ENEMY_CARDS if k not in seen]
    if missing:
        raise SystemExit("make_battle.py: ENEMY_CARDS names kinds no army has: %s" % ", ".join(missing))
    return out


def walls_levels():
    """The levels whose army has throwers or riders: there the walls control pulses until pressed."""
    return ["Level%d" % level for level in range(1, LEVEL_COUNT + 1)
            if any(wave(level).get(kind) for kind in WALLS_ANSWER)]


CARD_Y = 330           # between the home screen's subtitle and its "Next: Level N" label
CARD_SIZE = (960, 280)
CARD_GOLD = [1, 0.85, 0.25, 1]


def level_card():
    """The card on the home screen: the unit drawn from its own model on the left, its name and
    what beats it on the right. Hidden until the cards say there is something to show."""
    w, h = CARD_SIZE
    pic = h - 24
    text_x = (pic + 24) // 2
    text_w = w - pic - 60
    return obj("LevelCard", [centered((0, CARD_Y), CARD_SIZE), comp("Image", sprite="panel", color=[0.06, 0.08, 0.16, 0.9],
                                                                   raycastTarget=False)], [
        obj("Picture", [centered((-w // 2 + 12 + pic // 2, 0), (pic, pic)),
                        comp("Image", sprite="", color=[0.58, 0.74, 0.90, 1], raycastTarget=False),
                        comp("UnitPicture", yaw=35, pitch=12)]),
        label("Badge", "NEW ENEMY", (text_x, 98), (text_w, 44), 36, [0.75, 0.82, 1, 1]),
        label("Name", "", (text_x, 40), (text_w, 70), 58, CARD_GOLD),
        label("Tip", "", (text_x, -32), (text_w, 50), 36),
        label("Tip2", "", (text_x, -84), (text_w, 50), 36),
    ], active=False)


def loss_tip():
    """The fail screen's tip, under the title: what broke the gate, then what to do next time."""
    return obj("LossTip", [centered((0, 195), (1000, 90)), comp("Image", sprite="panel", color=[0.05, 0.02, 0.03, 0.7],
                                                                raycastTarget=False)], [
        label("Cause", "", (0, 20), (960, 46), 40, [1, 0.78, 0.7, 1]),
        label("Remedy", "", (0, -22), (960, 42), 36),
    ], active=False)


def teaching_objects():
    home, fail = "Canvas/HomePanel/LevelCard/", "Canvas/FailPanel/LossTip/"
    cards = [dict(level=level, unit={"template": kind}, name=ENEMY_CARDS[kind][0], tip=ENEMY_CARDS[kind][1],
                  tip2=ENEMY_CARDS[kind][2]) for level, kind in new_enemy_kinds()]
    shop = ["Canvas/UpgradePanel/" + k["shop"]["entry"] for k in barred_kinds()]
    return obj("Teaching", [
        comp("LevelCards", card="Canvas/HomePanel/LevelCard", picture=home + "Picture", nameText=home + "Name",
             tipText=home + "Tip", tip2Text=home + "Tip2", cards=cards),
        comp("LossTip", plate="Canvas/FailPanel/LossTip", causeText=fail + "Cause", remedyText=fail + "Remedy",
             shop=shop, bosses=[{"template": b} for b in BOSSES]),
        comp("WallsPulse", button="Canvas/ActionButtonsPanel/ObstacleButton",
             gameplayPanel="Canvas/GameplayPanel", levels=walls_levels()),
    ])


def teaching(canvas_obj):
    """Adds the teaching objects to the canvas: the card to the home panel, the tip to the fail
    panel (after what is there, so the title stays the panel's first label), the components last."""
    panels = {c["name"]: c for c in canvas_obj["children"]}
    panels["HomePanel"]["children"].append(level_card())
    panels["FailPanel"]["children"].append(loss_tip())
    canvas_obj["children"].append(teaching_objects())
    return canvas_obj


def battle_scene():
    objects = [
        obj("EventSystem", [comp("EventSystem")]),
        obj("Main Camera", [comp("Camera", fieldOfView=60)], tag="MainCamera", position=camera_mark(LEVELS[0]["army"])[0],
            rotation=camera_mark(LEVELS[0]["army"])[1]),
        obj("PlayerRig", position=[0, 0, -14]),
        canvas(),
        # The screen panels come before the level rotation, so the completion report names the
        # level that was just won before the counter moves on.
        obj("UIManager", [comp("UIManager", homePanel="Canvas/HomePanel", gamplayPanel="Canvas/GameplayPanel",
                                competePanel="Canvas/CompletePanel", levelFailPanel="Canvas/FailPanel",
                                levelNoText="Canvas/GameplayPanel/LevelLabel")]),
        obj("GameController", [comp("GameController")]),
        obj("Analytics", [comp("AnalyticsBootstrap")]),
        obj("GameManager", [comp("GameManager", UpgradePanel="Canvas/UpgradePanel", CashPanel="Canvas/CashPanel",
                                 ActionButtonsPanel="Canvas/ActionButtonsPanel",
                                 PlayerCash="Canvas/CashPanel/PlayerCash",
                                 ActionButtons=["Canvas/ActionButtonsPanel/" + k["control"] for k in barred_kinds()],
                                 **{k["control"]: "Canvas/ActionButtonsPanel/" + k["control"] for k in barred_kinds()},
                                 SpawnParticle={"template": "SpawnEffect"},
                                 DeathParticle={"template": "DeathEffect"},
                                 EnemyHitParticleParticle={"template": "HitEffect"},
                                 **{name: {"template": name} for name in template_names()})]),
        obj("Placement", [comp("CubeController", areaMask=["Force", "Obstacle"], hurdleGap=1.1, PlayerGap=1.2),
                          comp("HurdlesManager", HurdlesPrefabContainer=[{"template": "Hurdle_L%d" % i}
                                                                          for i in range(1, 7)])]),
        obj("Force", tag="Force"),
    ]
    levels = [level_root(i, lv) for i, lv in enumerate(LEVELS)]
    objects += levels
    objects.append(obj("LevelManager", [comp("LevelManager", player="PlayerRig", camera="Main Camera", levels=[
        {"levelData": lv["name"], "playerSpawn": lv["name"] + "/PlayerSpawn", "cameraPosition": lv["name"] + "/CameraMark"}
        for lv in LEVELS])]))
    return {"templates": ["templates/troops.json", "templates/enemies.json", "templates/projectiles.json",
                          "templates/hurdles.json", "templates/effects.json"],
            "objects": objects}


# ---- the Horde: one wide field held against waves without end ---------------------------------------
# A scene of its own (assets/scenes/Horde.json), opened from the battle's home screen. Its field,
# controls, bars and shop are the battle's, made by the same functions; HordeWaves sends the waves
# (how they grow is written once, in src/combat/HordeWaves.h) from the same enemy templates.

HORDE_HALF_WIDTH = 28.0  # the Horde's field is wider than a level's (20)
HORDE_SPAWN_Z = 44.0     # where a wave's front rank enters
HORDE_BLOCK_RANKS = 9    # a wave's first ranks stand ready at once, up to the field's far end (70)
HORDE_LEVEL = "Horde"
HORDE_BUTTON = [0.45, 0.08, 0.10, 1]
HORDE_CORNER = (300, FINGER)


def horde_home():
    """The battle's home screen: HORDE in the top right corner (where the battle keeps its cash),
    the best wave next to it."""
    return [
        button("HordeButton", None, None, "Canvas/HomePanel/HordeButton", "LoadScene", HORDE_BUTTON, "button",
               [label("Label", "HORDE", (0, 0), (280, 100), 60)], extra=[comp("SceneLoad", sceneName="Horde")],
               anchors=corner((-30, -30), HORDE_CORNER, right=True)),
        obj("HordeBest", [corner((-350, -60), (390, 64), right=True),
                          comp("Text", text="", fontSize=40, color=GOLD, raycastTarget=False),
                          comp("HordeBest", label="Canvas/HomePanel/HordeBest")]),
    ]


def child(o, name):
    for c in o.get("children", []):
        if c["name"] == name:
            return c
    raise KeyError("%s has no child %s" % (o["name"], name))


def drop(o, *names):
    o["children"] = [c for c in o["children"] if c["name"] not in names]


def relabel(o, text, font=None):
    for c in o["components"]:
        if c["type"] == "Text":
            c["text"] = text
            if font:
                c["fontSize"] = font


def home_button(path, pos, size, font, anchors=None):
    """HOME: back to the battle's home screen."""
    w, h = size if size else HORDE_CORNER
    return button(path.split("/")[-1], pos, size, path, "LoadScene", CONTROL_BG, "button",
                  [label("Label", "HOME", (0, 0), (w - 20, h - 30), font)], extra=[comp("SceneLoad", sceneName="Battle")],
                  anchors=anchors)


def horde_canvas():
    """The battle's canvas with the Horde's words: no levels (so no stars, cards or tips), a best
    wave on its home screen, a wave label and notice in battle, the wave reached on the end screen,
    and HOME on the home screen, the end screen and the pause panel."""
    c = canvas()
    drop(c, "LevelStars", "Teaching")
    home = child(c, "HomePanel")
    drop(home, "NextLevel", "StarTotal", "NextStars", "LevelCard", "HordeButton", "HordeBest")
    relabel(child(home, "Title"), "HORDE")
    relabel(child(home, "Subtitle"), "Hold the gate: the waves never end")
    # Where the battle names its next level; the corner the battle's star total takes leads home.
    home["children"] += [
        obj("Best", [centered((0, 130), (800, 90)), comp("Text", text="", fontSize=60, color=GOLD, raycastTarget=False),
                     comp("HordeBest", label="Canvas/HomePanel/Best", none="HOW FAR CAN YOU HOLD?")]),
        home_button("Canvas/HomePanel/HomeButton", None, None, 56, anchors=corner((30, -30), HORDE_CORNER)),
    ]
    gameplay = child(c, "GameplayPanel")
    relabel(child(gameplay, "LevelLabel"), "Wave 1")
    gameplay["children"].append(obj("WaveNotice", [centered((0, 420), (900, 200)),
                                                   comp("Text", text="", fontSize=130, color=GOLD, raycastTarget=False)],
                                    active=False))
    drop(child(c, "CompletePanel"), "Stars")
    fail = child(c, "FailPanel")
    relabel(child(fail, "Title"), "GATE BROKEN", 120)
    relabel(child(child(fail, "RetryButton"), "Label"), "AGAIN")
    fail["children"] += [
        # Where the battle's tip of a loss stands, so the attempt's numbers keep their room.
        label("Reached", "", (0, 215), (960, 60), 60, GOLD),
        label("Best", "", (0, 162), (800, 40), 36),
        home_button("Canvas/FailPanel/HomeButton", (0, -790), (420, 130), 56),
    ]
    # HOME takes SETTINGS' place and SETTINGS goes under it: the page puts its "Save replay"
    # under the lowest of RESUME, RESTART and SETTINGS.
    pause = child(c, "PausePanel")
    child(pause, "SettingsButton")["components"][0]["anchoredPosition"] = [0, -510]
    pause["children"].append(home_button("Canvas/PausePanel/HomeButton", (0, -300), (600, 170), 64))
    return c


def horde_layout():
    # The camera frames the first wave's front ranks as it frames a level's army.
    front = formation("EnemySoldier", 14, HORDE_SPAWN_Z - 6, 2 * HORDE_HALF_WIDTH)
    return {"name": HORDE_LEVEL, "army": front, "gate": (0, GATE_Z), "alert_z": GATE_Z + 16,
            "finish_line_z": GATE_Z + 4,
            # Rocks and trees on the flanks split the flood; the middle stays open.
            "scenery": [("rock", -17, 16, 5, 2), ("rock", 17, 20, 5, 2), ("tree", -23, 28), ("tree", 23, 31),
                        ("rock", -8, 30, 3, 2), ("rock", 9, 34, 3, 2)]}


def horde_root():
    root = level_root(0, horde_layout())
    drop(root, "EnemySpawner")  # HordeWaves wakes the field and sends the waves
    child(root, "Enemies").pop("children")  # the camera's army: the waves are cloned as they march
    ground = child(root, "Ground")
    width = 2 * HORDE_HALF_WIDTH
    for c in ground["components"]:
        if c["type"] == "BoxCollider":
            c["size"][0] = width
        if c["type"] == "NavSurface":
            c["size"][0] = width
    # The edges of the wider field: fences along it, the army's banners behind it.
    edge = HORDE_HALF_WIDTH + 1.5
    scenery = child(root, "Scenery")
    scenery["components"] = ([l for x in (-12, 12) for l in flag(x, FIELD_FAR_Z + 3, ORANGE, ORANGE_DARK)] +
                             fence(-edge, 0, 66) + fence(edge, 0, 66))
    return root


def horde_scene():
    scene = battle_scene()
    objects = [o for o in scene["objects"] if not o["name"].startswith("Level")]
    for o in objects:
        if o["name"] == "Canvas":
            objects[objects.index(o)] = horde_canvas()
            break
    cam_pos, cam_rot = camera_mark(horde_layout()["army"])
    for o in objects:
        if o["name"] == "Main Camera":
            o["position"], o["rotation"] = cam_pos, cam_rot
    kinds = dict(soldier="EnemySoldier", horseman="EnemyHorseman", thrower="EnemyThrower", archer="EnemyHorseArcher",
                 brute="EnemyBossBrute", knight="EnemyBossKnight")
    objects += [
        horde_root(),
        obj("LevelManager", [comp("LevelManager", player="PlayerRig", camera="Main Camera", levelsId="Horde.Level",
                                  levels=[{"levelData": HORDE_LEVEL, "playerSpawn": HORDE_LEVEL + "/PlayerSpawn",
                                           "cameraPosition": HORDE_LEVEL + "/CameraMark"}])]),
        obj("HordeWaves", [comp("HordeWaves", enemyContainer=HORDE_LEVEL + "/Enemies", spawnZ=HORDE_SPAWN_Z,
                                halfWidth=HORDE_HALF_WIDTH - 4, rankSeconds=0.6, pauseSeconds=3, blockRanks=HORDE_BLOCK_RANKS,
                                waveLabel="Canvas/GameplayPanel/LevelLabel", notice="Canvas/GameplayPanel/WaveNotice",
                                reachedText="Canvas/FailPanel/Reached", bestText="Canvas/FailPanel/Best",
                                **{field: {"template": t} for field, t in kinds.items()})]),
    ]
    scene["objects"] = objects
    return scene


def write_all(root):
    """Writes every file of the content under `root`; returns their paths relative to it."""
    written = []

    def write(path, data):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
        written.append(path)

    enemies = enemy_templates()
    write("templates/troops.json", {"templates": player_templates()})
    write("templates/enemies.json", {"templates": enemies + boss_templates()})
    write("templates/projectiles.json", {"templates": projectile_templates()})
    write("templates/hurdles.json", {"templates": hurdle_templates()})
    write("templates/effects.json", {"templates": effect_templates()})
    for name, c in animators().items():
        write("animators/%s.json" % name, c)
    write("scenes/Battle.json", battle_scene())
    write("scenes/Horde.json", horde_scene())
    write("sides.json", {"troop": BLUE, "troopDark": BLUE_DARK, "enemy": ORANGE, "enemyDark": ORANGE_DARK})
    return written


if __name__ == "__main__":
    sys.exit(run("Writes the battle scene, its templates and animation controllers under assets/.", write_all, ROOT))
