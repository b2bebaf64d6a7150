#!/usr/bin/env python3
"""Writes resources/skins/<Name>/skin.ini for the 54 skins from the one table below.

Each row gives a skin's key colours and shape; the shades in between (light and dark faces,
panel, alternate rows, grid lines, disabled text) are derived here, and every text colour is
nudged towards black or white until it reads on its background (contrast ratio 4.5 or more).
Run it again after editing the table and commit the folders it writes.
"""

import os
import sys

# name: window, window text, face, button text, edit, edit text, highlight, highlight text,
#       caption, caption end, caption text, button style, caption style, radius, caption height,
#       border width, caption font
SKINS = [
    ("Animate", "#ece6f6", "#2a1b47", "#d9ccf0", "#2a1b47", "#ffffff", "#1e1233", "#7b4fd0", "#ffffff",
     "#5a2fa5", "#a040b9", "#ffffff", "glass", "vertical", 6, 24, 4, "Verdana"),
    ("Animate2", "#e3f4f3", "#0f3b3a", "#c5e8e5", "#0f3b3a", "#ffffff", "#0c2e2d", "#1a7c76", "#ffffff",
     "#0f6e69", "#1d8079", "#ffffff", "glass", "vertical", 6, 24, 4, "Verdana"),
    ("Autumn", "#f6e7cf", "#3d2210", "#e8c79a", "#3d2210", "#fffbf3", "#3d2210", "#a64b16", "#ffffff",
     "#7e3410", "#a3521a", "#fff8ee", "gradient", "horizontal", 4, 24, 4, "Georgia"),
    ("BlueMorph", "#dce7f5", "#0e2244", "#b7ccea", "#0e2244", "#f7faff", "#0e2244", "#1d4e9e", "#ffffff",
     "#1d4e9e", "#3f72c0", "#ffffff", "gradient", "vertical", 8, 24, 4, "Tahoma"),
    ("BYStyle", "#262626", "#ffd23f", "#3a3a3a", "#ffd23f", "#141414", "#ffe680", "#ffd23f", "#000000",
     "#000000", "#333300", "#ffd23f", "flat", "horizontal", 2, 22, 3, "Arial Black"),
    ("Circuit", "#0f2a1e", "#b8f5c8", "#1c4632", "#d4ffe0", "#071a10", "#9cf0b4", "#3ccb74", "#04140b",
     "#0a1f15", "#2e7d4f", "#d4ffe0", "flat", "horizontal", 0, 22, 3, "Courier New"),
    ("Circuit2", "#13233a", "#f2c48d", "#203a5c", "#f6d4a8", "#0b1628", "#f6d4a8", "#b87333", "#1a0d00",
     "#0b1628", "#7a4a20", "#fff1de", "flat", "horizontal", 0, 22, 3, "Courier New"),
    ("Clouds", "#eef5fc", "#1f3550", "#d6e6f7", "#1f3550", "#ffffff", "#1f3550", "#2f6fb0", "#ffffff",
     "#9cc4ec", "#d4e7f8", "#10243d", "glass", "vertical", 10, 26, 5, "Trebuchet MS"),
    ("copper_desk_2", "#e9d6c3", "#2b1608", "#c98e5f", "#2b1608", "#fbf1e6", "#2b1608", "#8a4a1e", "#ffffff",
     "#6e3a16", "#9a5528", "#fff3e6", "gradient", "horizontal", 3, 24, 5, "Georgia"),
    ("Corner", "#ededed", "#202020", "#d3d3d3", "#202020", "#ffffff", "#202020", "#c24e0c", "#ffffff",
     "#b8480a", "#b8480a", "#ffffff", "flat", "flat", 0, 22, 2, "Arial"),
    ("corona!", "#fff4d6", "#4a1c00", "#ffd97a", "#4a1c00", "#fffdf5", "#4a1c00", "#a61e12", "#ffffff",
     "#a61e12", "#b8461a", "#ffffff", "glass", "vertical", 12, 26, 4, "Trebuchet MS"),
    ("E-Mergency", "#f4e1e1", "#3a0a0a", "#e0a0a0", "#3a0a0a", "#fff8f8", "#3a0a0a", "#b30000", "#ffffff",
     "#9e0000", "#c81414", "#ffffff", "gradient", "horizontal", 2, 24, 4, "Arial"),
    ("ecliptic", "#1a1b2e", "#e0e3ff", "#2b2d4a", "#e0e3ff", "#101122", "#e0e3ff", "#f5d76e", "#101122",
     "#0b0c1a", "#3a3d7a", "#f5d76e", "glass", "vertical", 6, 24, 4, "Verdana"),
    ("ExOS", "#2e3440", "#eceff4", "#3b4252", "#eceff4", "#262b35", "#eceff4", "#5eb4c9", "#10171e",
     "#1f2530", "#4c6a88", "#88e0f0", "flat", "horizontal", 4, 22, 3, "Tahoma"),
    ("ExOS2", "#e5e9f0", "#2e3440", "#cbd3df", "#2e3440", "#ffffff", "#2e3440", "#4c6f98", "#ffffff",
     "#3b4252", "#4c6f98", "#ffffff", "flat", "horizontal", 4, 22, 3, "Tahoma"),
    ("futuraIII", "#f2ebd9", "#2c2a25", "#d8c8a0", "#2c2a25", "#fffaf0", "#2c2a25", "#1f6f78", "#ffffff",
     "#1f6f78", "#24807a", "#fff7e0", "gradient", "vertical", 14, 28, 4, "Century Gothic"),
    ("Gradic", "#e8e6f5", "#1c1840", "#c4c0ea", "#1c1840", "#ffffff", "#1c1840", "#5a2f91", "#ffffff",
     "#3a1c71", "#a33e6e", "#ffffff", "glass", "horizontal", 6, 24, 4, "Verdana"),
    ("GrayZone", "#3c3c3c", "#e6e6e6", "#505050", "#f0f0f0", "#2a2a2a", "#e6e6e6", "#8a8a8a", "#000000",
     "#1e1e1e", "#4a4a4a", "#ffffff", "flat", "vertical", 2, 22, 3, "Arial"),
    ("Hang_On", "#eee8d5", "#2f2a14", "#cfc59e", "#2f2a14", "#fffdf4", "#2f2a14", "#4a5e26", "#ffffff",
     "#3e5020", "#5a6e2c", "#ffffff", "gradient", "horizontal", 5, 24, 4, "Georgia"),
    ("Illumination", "#fffbea", "#3a2f00", "#ffefb0", "#3a2f00", "#ffffff", "#3a2f00", "#d4a000", "#000000",
     "#ffd54f", "#fff3c4", "#3a2f00", "glass", "vertical", 8, 26, 4, "Trebuchet MS"),
    ("Ketix", "#2a1f2d", "#f3ddf7", "#432f48", "#f3ddf7", "#1d1420", "#f3ddf7", "#d45bc2", "#000000",
     "#5c1a6b", "#8a2a7f", "#ffffff", "glass", "vertical", 4, 24, 4, "Verdana"),
    ("Kromo", "#e4e6e9", "#1c1f22", "#c9cdd2", "#1c1f22", "#ffffff", "#1c1f22", "#4f5b66", "#ffffff",
     "#9aa1aa", "#dde0e4", "#111316", "glass", "vertical", 3, 24, 4, "Tahoma"),
    ("Kromo2", "#bfc4ca", "#0e1114", "#9ea5ae", "#0e1114", "#eef0f2", "#0e1114", "#2f343a", "#ffffff",
     "#2f343a", "#5a626b", "#ffffff", "glass", "vertical", 3, 24, 4, "Tahoma"),
    ("Lagoon", "#e0f5f5", "#08323a", "#9ed9d6", "#08323a", "#f5fdfd", "#08323a", "#005f66", "#ffffff",
     "#005f66", "#0a7a80", "#ffffff", "glass", "vertical", 8, 24, 4, "Trebuchet MS"),
    ("Lime", "#f1f9e3", "#1f3300", "#c7e88a", "#1f3300", "#fbfff2", "#1f3300", "#467a00", "#ffffff",
     "#8bd124", "#b5e655", "#142200", "gradient", "vertical", 5, 24, 4, "Verdana"),
    ("LusterLine", "#eaf0f6", "#14253a", "#c9d6e3", "#14253a", "#ffffff", "#14253a", "#2b4c7e", "#ffffff",
     "#2b4c7e", "#48699c", "#ffffff", "glass", "vertical", 4, 24, 3, "Tahoma"),
    ("LusterLine2", "#f1ecec", "#2e1414", "#d9caca", "#2e1414", "#ffffff", "#2e1414", "#6b1e2a", "#ffffff",
     "#6b1e2a", "#93303f", "#ffffff", "glass", "vertical", 4, 24, 3, "Tahoma"),
    ("Metal", "#d4d4d4", "#111111", "#b8b8b8", "#111111", "#f4f4f4", "#111111", "#4a4a4a", "#ffffff",
     "#4a4a4a", "#6e6e6e", "#ffffff", "gradient", "vertical", 2, 24, 4, "Arial"),
    ("MetalGreen", "#d3dbd3", "#0f1a0f", "#aebcae", "#0f1a0f", "#f3f7f3", "#0f1a0f", "#3d5c3d", "#ffffff",
     "#3d5c3d", "#56745a", "#ffffff", "gradient", "vertical", 2, 24, 4, "Arial"),
    ("MetalX", "#5a616b", "#f0f2f5", "#3e454e", "#f0f2f5", "#353a40", "#f0f2f5", "#9cc3f0", "#000000",
     "#24292f", "#3f4852", "#c8e1ff", "gradient", "vertical", 0, 24, 4, "Arial"),
    ("Modern", "#fafafa", "#212121", "#eceff1", "#212121", "#ffffff", "#212121", "#1976d2", "#ffffff",
     "#263238", "#263238", "#ffffff", "flat", "flat", 2, 28, 1, "Segoe UI"),
    ("mosphere", "#dcd7ea", "#221a3d", "#b9b0d6", "#221a3d", "#f8f6fd", "#221a3d", "#4b3b8e", "#ffffff",
     "#2d1e5c", "#5b4a9e", "#ffe9c4", "glass", "horizontal", 10, 26, 4, "Georgia"),
    ("newtek", "#1e2a2e", "#d8f3f8", "#2d3e44", "#d8f3f8", "#12191c", "#d8f3f8", "#20b2c8", "#000000",
     "#0d1417", "#17606e", "#7ff0ff", "flat", "horizontal", 0, 22, 3, "Courier New"),
    ("OfficeXP", "#f7f6f3", "#000000", "#d4d0c8", "#000000", "#ffffff", "#000000", "#b6bdd2", "#000000",
     "#0a246a", "#3a6ea5", "#ffffff", "flat", "horizontal", 0, 22, 3, "Tahoma"),
    ("Orange", "#fff0e0", "#3a1a00", "#ffc98a", "#3a1a00", "#fffaf4", "#3a1a00", "#b34700", "#ffffff",
     "#f39c12", "#ffb84d", "#2a1200", "gradient", "vertical", 6, 24, 4, "Verdana"),
    ("QuOS", "#101418", "#a8f0ff", "#1f262e", "#a8f0ff", "#080a0d", "#a8f0ff", "#00b7d9", "#000000",
     "#000000", "#0f3b47", "#5cf2ff", "glass", "horizontal", 2, 22, 3, "Tahoma"),
    ("Secret", "#141012", "#e8d8da", "#2a1f22", "#e8d8da", "#0c0809", "#e8d8da", "#9e1b32", "#ffffff",
     "#3d0a12", "#6e1423", "#ffd0d6", "flat", "horizontal", 0, 22, 3, "Georgia"),
    ("Sport", "#f5f7fa", "#0f1b33", "#d5dce6", "#0f1b33", "#ffffff", "#0f1b33", "#c8102e", "#ffffff",
     "#0033a0", "#1f4fc4", "#ffffff", "gradient", "horizontal", 10, 26, 4, "Arial Black"),
    ("Sport2", "#f2f7ee", "#102010", "#c9ddb8", "#102010", "#ffffff", "#102010", "#ffc72c", "#000000",
     "#006b3f", "#0a7a4a", "#ffffff", "gradient", "horizontal", 10, 26, 4, "Arial Black"),
    ("sputnik", "#e6e7ea", "#15171c", "#c2c5cc", "#15171c", "#ffffff", "#15171c", "#c0392b", "#ffffff",
     "#1a1d29", "#40465c", "#ffffff", "glass", "vertical", 16, 28, 4, "Century Gothic"),
    ("SymbiOS", "#e4f0ea", "#11302a", "#b8d8c8", "#11302a", "#fbfffd", "#11302a", "#1d6b5a", "#ffffff",
     "#1d6b5a", "#2a6f85", "#ffffff", "glass", "horizontal", 12, 26, 4, "Trebuchet MS"),
    ("Techno", "#0a0a14", "#e0e0ff", "#1a1a2e", "#e0e0ff", "#050510", "#c8ffe8", "#ff00a8", "#000000",
     "#16003b", "#4a00a0", "#00ffc6", "flat", "horizontal", 0, 22, 3, "Courier New"),
    ("Vox", "#2b211b", "#f3e5c8", "#4a382c", "#f3e5c8", "#1f1814", "#f3e5c8", "#c89b3c", "#000000",
     "#1a120d", "#5a3e2b", "#e9c46a", "gradient", "vertical", 3, 24, 5, "Georgia"),
    ("WBManiaIV", "#e6e8f8", "#131a4a", "#aeb6ee", "#131a4a", "#ffffff", "#131a4a", "#3a2ab0", "#ffffff",
     "#2a2aa8", "#6a35c1", "#ffffff", "glass", "horizontal", 6, 26, 5, "Verdana"),
    ("Win9X", "#c0c0c0", "#000000", "#c0c0c0", "#000000", "#ffffff", "#000000", "#000080", "#ffffff",
     "#000080", "#0a68b0", "#ffffff", "bevel", "horizontal", 0, 20, 3, "MS Sans Serif"),
    ("Win9X16", "#c0c0c0", "#000000", "#c0c0c0", "#000000", "#ffffff", "#000000", "#008080", "#ffffff",
     "#008080", "#008080", "#ffffff", "bevel", "flat", 0, 20, 3, "MS Sans Serif"),
    ("WinAqua", "#ececec", "#1e1e1e", "#d8e6f5", "#10243d", "#ffffff", "#1e1e1e", "#2f66c4", "#ffffff",
     "#cfcfcf", "#f2f2f2", "#222222", "glass", "vertical", 10, 24, 3, "Lucida Grande"),
    ("WinX", "#f0f0f0", "#000000", "#e1e1e1", "#000000", "#ffffff", "#000000", "#0063b1", "#ffffff",
     "#ffffff", "#ffffff", "#000000", "flat", "flat", 0, 30, 1, "Segoe UI"),
    ("WinXPBlue", "#ece9d8", "#000000", "#f4f3ee", "#000000", "#ffffff", "#000000", "#316ac5", "#ffffff",
     "#0a3fc0", "#2461d8", "#ffffff", "glass", "vertical", 3, 26, 4, "Tahoma"),
    ("WinXPGreen", "#ece9d8", "#000000", "#e6e8cf", "#000000", "#ffffff", "#000000", "#93a070", "#000000",
     "#4f6123", "#6a7e34", "#ffffff", "glass", "vertical", 3, 26, 4, "Tahoma"),
    ("WinXPSteel", "#eeeef2", "#000000", "#e0e0e8", "#000000", "#ffffff", "#000000", "#a8a8c0", "#000000",
     "#9c9cb0", "#d8d8e4", "#111111", "glass", "vertical", 3, 26, 4, "Tahoma"),
    ("Wistler", "#e8eef7", "#0e1f3d", "#c9d8ee", "#0e1f3d", "#ffffff", "#0e1f3d", "#3b5f9e", "#ffffff",
     "#3b5f9e", "#4a70b0", "#ffffff", "glass", "horizontal", 5, 24, 4, "Tahoma"),
    ("x-pulse", "#1b1014", "#ffe0ec", "#33202a", "#ffe0ec", "#12090d", "#ffe0ec", "#ff4081", "#000000",
     "#5e0b2b", "#a0154d", "#ffffff", "glass", "horizontal", 8, 24, 4, "Verdana"),
    ("XSystem", "#d9d9d9", "#000000", "#bebebe", "#000000", "#ffffff", "#000000", "#4d6e99", "#ffffff",
     "#4d6e99", "#4d6e99", "#ffffff", "bevel", "flat", 0, 22, 3, "Helvetica"),
]

MIN_CONTRAST = 4.5


def parse(hexcolor):
    h = hexcolor.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def fmt(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, round(c))) for c in rgb)


def mix(a, b, t):
    """a moved towards b by t (0..1)."""
    return tuple(max(0, min(255, round(x + (y - x) * t))) for x, y in zip(a, b))


def luminance(rgb):
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    hi, lo = max(la, lb), min(la, lb)
    return (hi + 0.05) / (lo + 0.05)


def readable(text, backgrounds):
    """The text colour, moved towards black or white until it reads on every background."""
    if all(contrast(text, bg) >= MIN_CONTRAST for bg in backgrounds):
        return text
    dark = sum(luminance(bg) for bg in backgrounds) / len(backgrounds) > 0.18
    target = (0, 0, 0) if dark else (255, 255, 255)
    for step in range(1, 101):
        candidate = mix(text, target, step / 100.0)
        if all(contrast(candidate, bg) >= MIN_CONTRAST for bg in backgrounds):
            return candidate
    raise SystemExit("no readable text colour for backgrounds %s" % [fmt(b) for b in backgrounds])


def derive(row):
    (name, window, window_text, face, button_text, edit, edit_text, highlight, highlight_text,
     caption, caption_end, caption_text, button_style, caption_style, radius, caption_height,
     border_width, caption_font) = row
    window, face, edit = parse(window), parse(face), parse(edit)
    highlight, caption, caption_end = parse(highlight), parse(caption), parse(caption_end)
    dark = luminance(window) < 0.18
    white, black = (255, 255, 255), (0, 0, 0)

    panel = mix(window, face, 0.25)
    face_light = mix(face, white, 0.45 if not dark else 0.12)
    face_shadow = mix(face, black, 0.18 if not dark else 0.30)
    button_faces = [face_light, face, face_shadow]
    alt_row = mix(edit, face, 0.18)
    border = mix(window, black if not dark else white, 0.40)
    grid = mix(edit, border, 0.45)
    frame = mix(caption, black, 0.15) if not dark else mix(caption_end, white, 0.15)
    caption_backs = [caption] if caption_style == "flat" else [caption, caption_end]

    colors = [
        ("Window", window),
        ("WindowText", readable(parse(window_text), [window, panel])),
        ("Panel", panel),
        ("Face", face),
        ("FaceLight", face_light),
        ("FaceShadow", face_shadow),
        ("ButtonText", readable(parse(button_text), button_faces)),
        ("Edit", edit),
        ("EditText", readable(parse(edit_text), [edit, alt_row])),
        ("AltRow", alt_row),
        ("Grid", grid),
        ("Highlight", highlight),
        ("HighlightText", readable(parse(highlight_text), [highlight])),
        ("Caption", caption),
        ("CaptionEnd", caption_end),
        ("CaptionText", readable(parse(caption_text), caption_backs)),
        ("Border", border),
        ("Frame", frame),
        ("DisabledText", mix(parse(window_text), window, 0.45)),
    ]
    return name, colors, button_style, caption_style, radius, caption_height, border_width, caption_font


def write(folder, skin):
    name, colors, button_style, caption_style, radius, caption_height, border_width, caption_font = skin
    lines = [
        "; Tockel skin \"%s\"" % name,
        "[Skin]",
        "Name=%s" % name,
        "Format=1",
        "",
        "[Colors]",
    ]
    lines += ["%s=%s" % (key, fmt(value)) for key, value in colors]
    lines += [
        "",
        "[Frame]",
        "ButtonStyle=%s" % button_style,
        "CaptionStyle=%s" % caption_style,
        "Radius=%d" % radius,
        "CaptionHeight=%d" % caption_height,
        "BorderWidth=%d" % border_width,
        "",
        "[Fonts]",
        "Caption=%s" % caption_font,
        "CaptionSize=13",
        "CaptionBold=1",
        "",
    ]
    target = os.path.join(folder, name)
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, "skin.ini"), "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "resources", "skins")
    names = [row[0] for row in SKINS]
    if len(names) != 54 or len(set(names)) != 54:
        raise SystemExit("the table must hold 54 distinct skins")
    for row in SKINS:
        write(folder, derive(row))
    print("wrote %d skins to %s" % (len(SKINS), folder), file=sys.stderr)


if __name__ == "__main__":
    main()
