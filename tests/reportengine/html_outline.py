#!/usr/bin/env python3
"""Parses an HTML file with the standard parser and prints its outline: the title, per table
its header cells and its row count, the number of inline svg elements, and whether any
element stayed open or any resource is referenced from outside the file."""
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "img", "hr", "input", "link"}


class Outline(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.title, self.tables, self.svgs, self.external = [], "", [], 0, 0
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if any(k in ("src", "href") for k, _ in attrs):
            self.external += 1
        if tag == "svg":
            self.svgs += 1
        if tag == "table":
            self.tables.append({"head": [], "rows": 0})
        if tag == "tr" and self.stack and "tbody" in self.stack:
            self.tables[-1]["rows"] += 1
        if tag == "th":
            self.cell = ""
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag == "svg":
            self.svgs += 1

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            raise SystemExit("mismatched </%s>" % tag)
        self.stack.pop()
        if tag == "th":
            self.tables[-1]["head"].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "title":
            self.title += data
        if self.cell is not None:
            self.cell += data


p = Outline()
with open(sys.argv[1], encoding="utf-8") as f:
    p.feed(f.read())
p.close()
print("title:", p.title)
for t in p.tables:
    print("table:", "|".join(t["head"]), "rows:", t["rows"])
print("svg:", p.svgs)
print("open:", len(p.stack))
print("external:", p.external)
