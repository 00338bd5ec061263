#!/usr/bin/env python3
"""Writes assets/scenes/Showcase.json: a small battlefield that uses every component the
renderer draws (units of both sides posed by their animators, riders, hurdles, a breakable wall
and its rubble, projectiles in flight, scenery) and the deployment UI, so the front ends have a
scene to play before a full battle exists. Run it again after editing; the JSON is committed.
`--check` compares what it would write with the committed file instead (the test command does)."""
import json, os, math, sys

sys.dont_write_bytecode = True  # the check runs in the source tree: leave no cache folder in it
from content_check import run  # noqa: E402

BLUE, BLUE_DARK = [0.23, 0.51, 0.96, 1], [0.12, 0.23, 0.54, 1]
ORANGE, ORANGE_DARK = [0.98, 0.45, 0.09, 1], [0.49, 0.18, 0.07, 1]
SKIN, STEEL, WOOD, HORSE = [0.96, 0.80, 0.64, 1], [0.80, 0.83, 0.88, 1], [0.55, 0.36, 0.18, 1], [0.45, 0.30, 0.18, 1]

def look(shape, size, offset=(0, 0, 0), color=STEEL, pose="None", phase=0, shadow=True):
    return {"type": "Look", "shape": shape, "size": list(size), "offset": list(offset), "color": color,
            "pose": pose, "phase": phase, "castShadow": shadow}

def soldier(kind, team, dark):
    """Looks of a foot soldier of one kind: melee (sword and shield), archer (bow, hood), gunner
    (helmet, long gun), thrower (cap, stone)."""
    parts = [
        look("Box", (0.18, 0.5, 0.2), (-0.13, 0.25, 0), dark, "Leg", 0),
        look("Box", (0.18, 0.5, 0.2), (0.13, 0.25, 0), dark, "Leg", 0.23),
        look("Capsule", (0.55, 0.7, 0.4), (0, 0.85, 0), team, "Body"),
        look("Sphere", (0.36, 0.36, 0.36), (0, 1.38, 0), SKIN, "Head"),
    ]
    if kind == "melee":
        parts += [look("Box", (0.08, 0.75, 0.05), (0.38, 1.05, 0.2), STEEL, "Weapon", 0, False),
                  look("Cylinder", (0.5, 0.08, 0.5), (-0.36, 0.9, 0.08), dark, "None", 0, False),
                  look("Cone", (0.4, 0.25, 0.4), (0, 1.62, 0), team, "Head")]
    elif kind == "archer":
        parts += [look("Box", (0.05, 1.0, 0.08), (0.36, 1.0, 0.22), WOOD, "Weapon", 0, False),
                  look("Cone", (0.44, 0.4, 0.44), (0, 1.62, 0), dark, "Head")]
    elif kind == "gunner":
        parts += [look("Box", (0.09, 0.09, 0.95), (0.3, 1.0, 0.35), [0.2, 0.2, 0.22, 1], "Weapon", 0, False),
                  look("Cylinder", (0.42, 0.16, 0.42), (0, 1.55, 0), [0.3, 0.32, 0.3, 1], "Head")]
    else:  # thrower
        parts += [look("Sphere", (0.26, 0.26, 0.26), (0.38, 1.25, 0.15), [0.5, 0.5, 0.5, 1], "Weapon", 0, False),
                  look("Cylinder", (0.44, 0.1, 0.44), (0, 1.55, 0), dark, "Head")]
    return parts

def rider_parts(team, dark):
    """A horse (body, neck, head, four legs) with a lancer on its back."""
    return [
        look("Box", (0.55, 0.55, 1.4), (0, 1.0, 0), HORSE, "Body"),
        look("Box", (0.3, 0.6, 0.35), (0, 1.45, 0.65), HORSE, "Body"),
        look("Box", (0.28, 0.3, 0.55), (0, 1.75, 0.9), HORSE, "Body"),
        look("Box", (0.14, 0.75, 0.14), (-0.2, 0.38, 0.5), [0.3, 0.2, 0.12, 1], "Leg", 0),
        look("Box", (0.14, 0.75, 0.14), (0.2, 0.38, 0.5), [0.3, 0.2, 0.12, 1], "Leg", 0.23),
        look("Box", (0.14, 0.75, 0.14), (-0.2, 0.38, -0.5), [0.3, 0.2, 0.12, 1], "Leg", 0.23),
        look("Box", (0.14, 0.75, 0.14), (0.2, 0.38, -0.5), [0.3, 0.2, 0.12, 1], "Leg", 0),
        look("Box", (0.6, 0.12, 0.6), (0, 1.33, -0.05), team, "Body"),
        look("Capsule", (0.45, 0.6, 0.35), (0, 1.75, -0.1), team, "Body"),
        look("Sphere", (0.32, 0.32, 0.32), (0, 2.2, -0.1), SKIN, "Head"),
        look("Cone", (0.36, 0.3, 0.36), (0, 2.45, -0.1), dark, "Head"),
        look("Box", (0.06, 0.06, 1.8), (0.32, 1.8, 0.5), STEEL, "Weapon", 0, False),
    ]

def unit(name, pos, yaw, parts, params, extra=(), tag="Untagged", layer="Default"):
    return {"name": name, "tag": tag, "layer": layer, "position": list(pos), "rotation": [0, yaw, 0],
            "components": [{"type": "Animator", "parameters": params}] + list(extra) + parts}

def rect(amin, amax, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}

def image(color, sprite="", raycast=True, enabled=True):
    return {"type": "Image", "color": color, "sprite": sprite, "raycastTarget": raycast, "enabled": enabled}

def text(t, size, color=(1, 1, 1, 1)):
    return {"type": "Text", "text": t, "fontSize": size, "color": list(color), "raycastTarget": False}

FULL = rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0))
# TapToPlay scales the action panel by (1.425, 2.87): children are authored in those squeezed units.
SX, SY = 1.425, 2.87

def action_button(name, x, sprite, op, bar_id, base):
    path = "Canvas/ActionButtonsPanel/" + name
    w, h = 212 / SX, 262 / SY
    comps = [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (x / SX, 0), (w, h)), image([1, 1, 1, 0]),
             {"type": "Button", "onClickTarget": "GameManager", "onClickOp": op}]
    if bar_id:
        comps.append({"type": "RestoreButtonHealth", "Text": path + "/Energy", "PlayerLevelText": path + "/Level",
                      "slider": path + "/Bar", "fillingSprite": path + "/Bar/Fill", "value": 10, "Capacity": 2,
                      "totalValue": 10, "speed": 1.5, "UniqueId": bar_id})
    children = [
        {"name": "Normal", "components": [FULL, image(base)]},
        {"name": "Selected", "components": [FULL, image([1.0, 0.80, 0.15, 1], "", True, False)]},
        {"name": "Picture", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 18 / SY), (110 / SX, 110 / SY)),
                                           image([1, 1, 1, 1], sprite, False)]},
    ]
    if bar_id:
        children += [
            {"name": "Level", "components": [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -8 / SY), (w, 40 / SY)), text("Level 1", 36 / SY)]},
            {"name": "Energy", "components": [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 50 / SY), (w, 40 / SY)), text("10", 40 / SY)]},
            {"name": "Bar", "components": [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 16 / SY), (w - 24 / SX, 26 / SY)), {"type": "Slider"}],
             "children": [{"name": "Fill", "components": [FULL, image([0.27, 0.78, 1, 1], "", False)]}]},
        ]
    else:
        children.append({"name": "Label", "components": [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 20 / SY), (w, 40 / SY)), text("Gear", 32 / SY)]})
    return {"name": name, "components": comps, "children": children}

def panel_button(name, pos, size, label, color, target, op, anchor=(0.5, 0.5), pivot=(0.5, 0.5), sprite="", font=56):
    return {"name": name, "components": [rect(anchor, anchor, pivot, pos, size), image(color, sprite),
                                         {"type": "Button", "onClickTarget": target, "onClickOp": op}],
            "children": [{"name": "Label", "components": [FULL, text(label, font)]}] if label else []}

def troop_template(name, kind, extra):
    parts = rider_parts(BLUE, BLUE_DARK) if kind == "rider" else soldier(kind, BLUE, BLUE_DARK)
    return {"name": name, "tag": "Force", "layer": "Force",
            "components": [{"type": "PlayerForce", "enemyType": extra},
                           {"type": "SphereCollider", "radius": 0.5, "center": [0, 0.5, 0]},
                           {"type": "Animator", "parameters": {"run": False}}] + parts}

def hurdle_template(name, level):
    tone = 0.55 + 0.05 * level
    return {"name": name, "tag": "Hurdle", "layer": "Obstacle",
            "components": [{"type": "BoxCollider", "size": [2, 1, 0.4], "center": [0, 0.5, 0]},
                           look("Box", (2, 0.9, 0.4), (0, 0.45, 0), [tone, tone * 0.8, 0.55, 1]),
                           look("Box", (2.1, 0.12, 0.5), (0, 0.95, 0), [0.45, 0.42, 0.4, 1])]}

templates = []
for lvl, suffix in ((1, ""), (2, "_L2"), (3, "_L3")):
    templates.append(troop_template("MelleAttackChar" + suffix, "melee", "Meele_Force"))
    templates.append(troop_template("PanelForceChar" + suffix, "archer", "Panel_Force"))
    templates.append(troop_template("EquippedForceChar" + suffix, "gunner", "Equipped_Force"))
for i in range(1, 7):
    templates.append(hurdle_template("Hurdle_L%d" % i, i))
templates.append({"name": "SpawnPuff", "components": [{"type": "ParticleSystem", "duration": 0.6, "color": [1, 1, 1, 0.9],
                                                      "count": 14, "size": 0.25, "spread": 1.2}]})
templates.append({"name": "DeathPuff", "components": [{"type": "ParticleSystem", "duration": 0.8, "color": [0.95, 0.3, 0.2, 1],
                                                      "count": 18, "size": 0.2, "spread": 1.6}]})

objects = [
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
    {"name": "GameController", "components": [{"type": "GameController"}]},
    {"name": "Analytics", "components": [{"type": "AnalyticsBootstrap"}]},
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 15.5, 2], "rotation": [47, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 58}]},
    {"name": "Ground", "layer": "GD", "position": [0, -0.5, 22], "components": [{"type": "BoxCollider", "size": [44, 1, 90]}]},
    {"name": "Road", "position": [0, 0, 22], "components": [look("Box", (7, 0.04, 90), (0, 0.0, 0), [0.76, 0.66, 0.47, 1], "None", 0, False)]},
    {"name": "Finish", "tag": "Finish", "position": [0, 0, 46]},
]

# Scenery: trees and rocks along both sides.
scenery = []
for i in range(12):
    for side in (-1, 1):
        x = side * (9 + (i * 37 % 7))
        z = -4 + i * 5.5 + (3 if side > 0 else 0)
        if i % 3 == 2:
            scenery.append({"name": "Rock%d%s" % (i, "L" if side < 0 else "R"), "position": [x, 0, z],
                            "components": [look("Sphere", (1.4, 0.9, 1.2), (0, 0.3, 0), [0.55, 0.55, 0.58, 1])]})
        else:
            h = 2.2 + (i % 4) * 0.4
            scenery.append({"name": "Tree%d%s" % (i, "L" if side < 0 else "R"), "position": [x, 0, z],
                            "components": [look("Cylinder", (0.35, 0.8, 0.35), (0, 0.4, 0), WOOD),
                                           look("Cone", (1.9, h * 0.7, 1.9), (0, 0.8 + h * 0.35, 0), [0.16, 0.47, 0.24, 1]),
                                           look("Cone", (1.3, h * 0.55, 1.3), (0, 0.8 + h * 0.75, 0), [0.2, 0.56, 0.28, 1], "None", 0, False)]})
objects.append({"name": "Scenery", "children": scenery})

# The enemy's wall, partly broken, with rubble in front.
wall = {"name": "Wall", "position": [0, 0, 40], "children": []}
for i, x in enumerate((-5, -2.5, 2.5, 5)):
    wall["children"].append({"name": "Block%d" % i, "position": [x, 0, 0],
                             "components": [{"type": "FracturableBody", "pieces": 6, "color": [0.62, 0.55, 0.48, 1]},
                                            look("Box", (2.4, 2.6, 1.0), (0, 1.3, 0), [0.66, 0.6, 0.52, 1]),
                                            look("Box", (2.6, 0.35, 1.2), (0, 2.7, 0), [0.5, 0.46, 0.42, 1])]})
objects.append(wall)
rubble = []
for i in range(9):
    a = i * 2.399
    rubble.append({"name": "Rubble%d" % i, "position": [math.cos(a) * (0.5 + i * 0.25), 0.2, 38.8 + math.sin(a) * 0.8],
                   "rotation": [i * 17 % 40, i * 41 % 90, 0],
                   "components": [{"type": "FracturePiece", "size": 0.35 + (i % 3) * 0.1, "color": [0.62, 0.55, 0.48, 1],
                                   "settled": True, "groundY": 0.2}]})
objects.append({"name": "Rubble", "children": rubble})

# Hurdles the player built.
objects.append({"name": "Hurdles", "children": [
    dict(hurdle_template("Hurdle%d" % i, 2), position=[-3 + i * 2.1, 0, 9]) for i in range(3)]})

# A battle in progress: the player's troops run at the enemy and fight at the front line.
army = []
front = 24
kinds = ["melee", "archer", "gunner", "thrower"]
for i in range(8):
    kind = kinds[i % 4]
    x = -4.2 + i * 1.2
    attacking = kind == "melee"
    z = front - 1.2 if attacking else front - 6 - (i % 2)
    params = {"attack": True} if kind != "melee" or attacking else {"run": True}
    army.append(unit("Troop%d" % i, (x, 0, z), 0, soldier(kind, BLUE, BLUE_DARK), params, tag="Force", layer="Force"))
army.append(unit("RiderA", (-2.5, 0, front - 3.5), 0, rider_parts(BLUE, BLUE_DARK), {"ride": True}, tag="Force", layer="Force"))
army.append(unit("RiderB", (3.2, 0, front - 9), 8, rider_parts(BLUE, BLUE_DARK), {"ride": True}, tag="Force", layer="Force"))
for i in range(3):
    army.append(unit("Runner%d" % i, (-1.5 + i * 1.5, 0, 12 + i), 0, soldier("melee", BLUE, BLUE_DARK), {"run": True},
                     tag="Force", layer="Force"))
objects.append({"name": "PlayerArmy", "children": army})

enemies = []
for i in range(7):
    kind = ["melee", "melee", "archer", "thrower", "melee", "gunner", "archer"][i]
    x = -3.6 + i * 1.2
    z = front + 0.2 if kind == "melee" else front + 5 + (i % 2)
    enemies.append(unit("Enemy%d" % i, (x, 0, z), 180, soldier(kind, ORANGE, ORANGE_DARK), {"attack": True}, layer="Enemy"))
enemies.append(unit("EnemyRider", (4.5, 0, front + 3), 200, rider_parts(ORANGE, ORANGE_DARK), {"ride": True}, layer="Enemy"))
objects.append({"name": "EnemyArmy", "children": enemies})

# Projectiles in flight: arrows both ways, a stone and a shell.
shots = []
for i in range(5):
    shots.append({"name": "Arrow%d" % i, "position": [-3 + i * 1.6, 2.6 + (i % 2) * 0.6, front - 2 + i * 0.9], "rotation": [-12, 0, 0],
                  "components": [look("Box", (0.05, 0.05, 0.9), (0, 0, 0), WOOD, "None", 0, False),
                                 look("Cone", (0.12, 0.2, 0.12), (0, 0, 0.5), STEEL, "None", 0, False)]})
for i in range(3):
    shots.append({"name": "EnemyArrow%d" % i, "position": [-2 + i * 2.2, 2.9, front + 1.5 - i * 1.3], "rotation": [-10, 180, 0],
                  "components": [look("Box", (0.05, 0.05, 0.9), (0, 0, 0), WOOD, "None", 0, False),
                                 look("Cone", (0.12, 0.2, 0.12), (0, 0, 0.5), STEEL, "None", 0, False)]})
shots.append({"name": "Stone", "position": [1.5, 3.4, front - 1], "components": [look("Sphere", (0.35, 0.35, 0.35), color=[0.45, 0.45, 0.45, 1])]})
shots.append({"name": "Shell", "position": [-0.8, 2.2, front + 2.5], "components": [look("Sphere", (0.25, 0.25, 0.25), color=[0.15, 0.15, 0.15, 1])]})
objects.append({"name": "Projectiles", "children": shots})

# Hits at the front line: sparks and dust, played once from the start.
effects = []
for i, (x, z, color) in enumerate(((-2.4, front - 0.5, [1.0, 0.85, 0.25, 1]), (1.2, front - 0.4, [1.0, 0.85, 0.25, 1]),
                                   (3.0, front + 0.2, [0.85, 0.8, 0.7, 0.9]))):
    effects.append({"name": "Hit%d" % i, "position": [x, 1.1, z],
                    "components": [{"type": "ParticleSystem", "duration": 6, "color": color, "count": 16,
                                    "size": 0.16, "spread": 1.4}]})
objects.append({"name": "Effects", "children": effects})

# Canvas.
canvas_children = [
    {"name": "GameplayPanel", "components": [FULL], "children": [
        {"name": "LevelBadge", "components": [rect((0, 1), (0, 1), (0, 1), (30, -40), (300, 100)), image([0.08, 0.1, 0.18, 0.75])],
         "children": [{"name": "LevelText", "components": [FULL, text("Level 1", 54)]}]},
    ]},
    {"name": "CashPanel", "active": False, "components": [rect((1, 1), (1, 1), (1, 1), (-30, -40), (330, 100)), image([0.08, 0.1, 0.18, 0.75])],
     "children": [
         {"name": "Coin", "components": [rect((0, 0.5), (0, 0.5), (0, 0.5), (14, 0), (76, 76)), image([1.0, 0.78, 0.2, 1], "coin", False)]},
         {"name": "PlayerCash", "components": [rect((0, 0), (1, 1), (0.5, 0.5), (40, 0), (-90, 0)), text("0", 52)]}]},
    {"name": "AlertIcon", "active": False, "components": [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -170), (150, 150)), image([0.94, 0.27, 0.27, 1], "alert", False)]},
    dict(panel_button("UpgradeButton", (-30, -160), (150, 150), "", [0.55, 0.36, 0.96, 1], "GameManager", "ActivaeUpgradeUI", (1, 1), (1, 1)),
         children=[{"name": "Icon", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (100, 100)), image([1, 1, 1, 1], "star", False)]}]),
    {"name": "ActionButtonsPanel", "scale": [0, 0, 0],
     "components": [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 40), (960 / SX, 310 / SY)), image([0.06, 0.08, 0.14, 0.6], "", False)],
     "children": [
         action_button("MeeleButton", -354, "sword", "MelleSelectedCharacterButton", "Melee", [0.23, 0.51, 0.96, 1]),
         action_button("ArrowsButton", -118, "bow", "PanelSelectedCharacterButton", "Arrows", [0.13, 0.65, 0.55, 1]),
         action_button("EquippedButton", 118, "gun", "EquippedSelectedCharacterButton", None, [0.45, 0.47, 0.55, 1]),
         action_button("ObstacleButton", 354, "shield", "HurdleButton", "Obstacle", [0.8, 0.55, 0.2, 1]),
     ]},
    {"name": "UpgradePanel", "active": False, "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 200), (900, 760)), image([0.1, 0.12, 0.22, 0.94])],
     "children": [
         {"name": "Title", "components": [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -30), (800, 100)), text("UPGRADES", 70, (1, 0.85, 0.3, 1))]},
         {"name": "MeleeUpgrade", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 120), (760, 170)), image([0.23, 0.51, 0.96, 1]),
                                                 {"type": "Button", "onClickTarget": "Canvas/UpgradePanel/MeleeUpgrade", "onClickOp": "UpdateLevelStatus"},
                                                 {"type": "UpgradeReferanceScript", "referanceButton": "Canvas/ActionButtonsPanel/MeeleButton", "LevelToUpgrade": 1,
                                                  "ParticleHandler": "Canvas/UpgradePanel/Particles", "priceText": "Canvas/UpgradePanel/MeleeUpgrade/Price",
                                                  "LevelText": "Canvas/UpgradePanel/MeleeUpgrade/LevelLabel",
                                                  "level1": "Canvas/UpgradePanel/MeleeUpgrade/L1", "level1Price": 200, "levelBtn1": "melee1",
                                                  "level2": "Canvas/UpgradePanel/MeleeUpgrade/L2", "level2Price": 400, "levelBtn2": "melee2",
                                                  "level3": "Canvas/UpgradePanel/MeleeUpgrade/L3", "level3Price": 800, "levelBtn3": "melee3",
                                                  "level4": "Canvas/UpgradePanel/MeleeUpgrade/L4", "level4Price": 1600, "levelBtn4": "melee4",
                                                  "level5": "Canvas/UpgradePanel/MeleeUpgrade/L5", "level5Price": 3200, "levelBtn5": "melee5",
                                                  "level6": "Canvas/UpgradePanel/MeleeUpgrade/L6", "level6Price": 6400, "levelBtn6": "melee6"}],
          "children": [{"name": "L%d" % i, "active": False} for i in range(1, 7)] + [
              {"name": "Icon", "components": [rect((0, 0.5), (0, 0.5), (0, 0.5), (20, 0), (120, 120)), image([1, 1, 1, 1], "sword", False)]},
              {"name": "LevelLabel", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (-60, 0), (300, 70)), text("Level 1", 52)]},
              {"name": "Price", "components": [rect((1, 0.5), (1, 0.5), (1, 0.5), (-30, 0), (220, 70)), text("$200", 52, (1, 0.9, 0.4, 1))]}]},
         panel_button("CloseButton", (0, -260), (320, 120), "CLOSE", [0.9, 0.3, 0.3, 1], "GameManager", "DeactivaeUpgradeUI"),
         {"name": "Particles", "components": [{"type": "UIparticleHandler", "UIParticle": "Canvas/UpgradePanel/Particles"},
                                             {"type": "ParticleSystem", "playOnAwake": False, "destroyOnEnd": False, "duration": 0.5}]},
     ]},
    {"name": "HomePanel", "components": [FULL, image([0.05, 0.07, 0.14, 0.55], "", False)], "children": [
        {"name": "Title", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 420), (1000, 200)), text("BATTLE", 170, (1, 0.86, 0.3, 1))]},
        {"name": "Subtitle", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 270), (1000, 100)), text("Hold a finger on the field to deploy", 46)]},
        {"name": "Hand", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, -60), (180, 180)), image([1, 1, 1, 0.9], "tap", False)]},
        panel_button("TapToPlay", (0, -300), (620, 170), "TAP TO PLAY", [0.13, 0.77, 0.37, 1], "UIManager", "TapToPlay", font=72),
    ]},
    {"name": "CompletePanel", "active": False, "components": [FULL, image([0.05, 0.2, 0.1, 0.6], "", False)], "children": [
        {"name": "Star", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 300), (260, 260)), image([1, 0.8, 0.2, 1], "star", False)]},
        {"name": "Title", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 60), (1000, 160)), text("VICTORY!", 130, (1, 0.9, 0.4, 1))]}]},
    {"name": "FailPanel", "active": False, "components": [FULL, image([0.25, 0.05, 0.05, 0.6], "", False)], "children": [
        {"name": "Title", "components": [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 60), (1000, 160)), text("DEFEAT", 130)]}]},
]
objects.append({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}],
                "children": canvas_children})
objects.append({"name": "UIManager", "components": [{"type": "UIManager", "homePanel": "Canvas/HomePanel", "gamplayPanel": "Canvas/GameplayPanel",
                                                      "competePanel": "Canvas/CompletePanel", "levelFailPanel": "Canvas/FailPanel",
                                                      "levelNoText": "Canvas/GameplayPanel/LevelBadge/LevelText"}]})
suffixes = {"": "", "_L2": "_L2", "_L3": "_L3"}
gm = {"type": "GameManager", "UpgradePanel": "Canvas/UpgradePanel", "CashPanel": "Canvas/CashPanel",
      "ActionButtonsPanel": "Canvas/ActionButtonsPanel", "PlayerCash": "Canvas/CashPanel/PlayerCash",
      "ActionButtons": ["Canvas/ActionButtonsPanel/" + b for b in ("MeeleButton", "ArrowsButton", "EquippedButton", "ObstacleButton")],
      "MeeleButton": "Canvas/ActionButtonsPanel/MeeleButton", "ArrowsButton": "Canvas/ActionButtonsPanel/ArrowsButton",
      "ObstacleButton": "Canvas/ActionButtonsPanel/ObstacleButton",
      "SpawnParticle": {"template": "SpawnPuff"}, "DeathParticle": {"template": "DeathPuff"}}
for s in suffixes:
    for base in ("MelleAttackChar", "PanelForceChar", "EquippedForceChar"):
        gm[base + s] = {"template": base + s}
objects.append({"name": "GameManager", "components": [gm]})
objects.append({"name": "Placement", "components": [
    {"type": "CubeController", "areaMask": ["Force", "Obstacle"], "hurdleGap": 1.5, "PlayerGap": 1},
    {"type": "HurdlesManager", "HurdlesPrefabContainer": [{"template": "Hurdle_L%d" % i} for i in range(1, 7)]}]})

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write_all(root):
    out = os.path.join(root, "scenes", "Showcase.json")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        json.dump({"templates": templates, "objects": objects}, f, indent=1)
        f.write("\n")
    if root == ROOT:
        print("wrote", os.path.normpath(out))
    return ["scenes/Showcase.json"]


sys.exit(run("Writes assets/scenes/Showcase.json.", write_all, ROOT))
