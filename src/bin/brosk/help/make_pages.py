#!/usr/bin/env python3
"""Writes the seven help pages (BROSK-Help-<code>.html) from the texts in pages_text.py and the window
screenshots in images/. The pages are committed; run this after changing a text or a screenshot:

    python3 src/bin/brosk/help/make_pages.py
"""
import base64
import html
import pathlib

from pages_text import FIGURES, LANGUAGES, SECTION_IDS

HERE = pathlib.Path(__file__).resolve().parent
VERSION = "1.9.0"

STYLE = """
:root { --bg:#F4F6FA; --panel:#FFFFFF; --text:#1A1E27; --muted:#5A6375; --faint:#8A93A5; --rule:#D5DBE5;
  --blue:#1F6FD6; --red:#C8314D; --green:#138A5E; --amber:#B57A00; --code:#EAEEF4; }
@media (prefers-color-scheme: dark) {
  :root { --bg:#14171E; --panel:#1B1F28; --text:#E6E9EF; --muted:#8C95A8; --faint:#5C6476; --rule:#2C3240;
    --blue:#5AA8FF; --red:#F25C78; --green:#45D6A0; --amber:#FFD25E; --code:#242935; }
}
* { box-sizing: border-box; }
body { margin:0; background:var(--bg); color:var(--text); font:15px/1.55 "Open Sans","DejaVu Sans",sans-serif; }
main { max-width:860px; margin:0 auto; padding:28px 24px 48px; }
header h1 { margin:0 0 4px; font-size:28px; }
header p { margin:0; color:var(--muted); }
nav, section { background:var(--panel); border:1px solid var(--rule); border-radius:10px; padding:14px 20px; margin:18px 0; }
nav ol { columns:2; margin:6px 0; padding-left:22px; }
a { color:var(--blue); text-decoration:none; }
a:hover { text-decoration:underline; }
h2 { font-size:20px; margin:4px 0 10px; }
h3 { font-size:16px; margin:14px 0 6px; }
code { background:var(--code); border-radius:4px; padding:1px 5px; font-family:"DejaVu Sans Mono",monospace; font-size:13px; }
.note { border-left:3px solid var(--amber); padding:2px 12px; color:var(--muted); }
figure { margin:12px 0; }
figure img { display:block; max-width:100%; height:auto; border:1px solid var(--rule); border-radius:8px; }
figcaption { color:var(--muted); font-size:13px; margin-top:4px; }
footer { color:var(--faint); font-size:13px; text-align:center; }
"""


def image(name):
    data = (HERE / "images" / f"{name}.png").read_bytes()
    return "data:image/png;base64," + base64.b64encode(data).decode("ascii")


def page(code, text):
    title = f"BROSK {text['help']} {VERSION}"
    parts = [
        "<!DOCTYPE html>",
        f'<html lang="{code}">',
        "<head>",
        '<meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'\">",
        f"<title>{html.escape(title)}</title>",
        f"<style>{STYLE}</style>",
        "</head>",
        "<body>",
        "<main>",
        f"<header><h1>{html.escape(title)}</h1><p>{text['subtitle']}</p></header>",
        f"<nav><h2>{text['contents']}</h2><ol>",
    ]
    for number, sid in enumerate(SECTION_IDS, 1):
        parts.append(f'<li><a href="#{sid}">{text["sections"][sid][0]}</a></li>')
    parts.append("</ol></nav>")
    for number, sid in enumerate(SECTION_IDS, 1):
        heading, body = text["sections"][sid]
        parts.append(f'<section id="{sid}">')
        parts.append(f"<h2>{number}. {heading}</h2>")
        parts.append(body.strip())
        for figure, section in FIGURES.items():
            if section == sid:
                caption = text["figures"][figure]
                parts.append(f'<figure><img src="{image(figure)}" alt="{html.escape(caption)}">'
                             f"<figcaption>{caption}</figcaption></figure>")
        parts.append("</section>")
    parts.append(f"<footer>BROSK {VERSION}</footer>")
    parts.append("</main>")
    parts.append("</body>")
    parts.append("</html>")
    return "\n".join(parts) + "\n"


def main():
    for code, text in LANGUAGES.items():
        (HERE / f"BROSK-Help-{code}.html").write_text(page(code, text), encoding="utf-8")


if __name__ == "__main__":
    main()
