#!/usr/bin/env python3
"""Checks that the libraries under src/ keep their layer order.

Layers, lowest first, are given as --layers "platform model parsing crawl|render app": a layer may use
its own layer and the ones below it; layers joined by "|" sit beside each other and may not use one
another. Each src/<layer>/ holds logic files; src/<layer>/ui/ holds the windows of that layer.

Two checks:
  links     no logic library reaches the widgets library through what it links (read from the link
            graph the build writes at configure time: one line "target<TAB>dependency;...").
  includes  a file in src/<layer>/ includes "..." headers of its own layer or lower only, a logic file
            includes no header of a ui/ folder, and a logic file includes no widgets header.
Every finding is printed as "file:line: ..." and the exit status is 1 when there is one.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def parse_layers(text):
    ranks = {}
    for rank, group in enumerate(text.split()):
        for name in group.split('|'):
            ranks[name] = rank
    return ranks


def read_links(path):
    links = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            target, _, deps = line.partition('\t')
            links[target] = [d for d in deps.split(';') if d]
    return links


def reaches(links, start, goal):
    """The chain of targets from start to goal, or None."""
    seen = {start}
    stack = [(start, [start])]
    while stack:
        target, path = stack.pop()
        for dep in links.get(target, []):
            if dep == goal:
                return path + [dep]
            if dep not in seen:
                seen.add(dep)
                stack.append((dep, path + [dep]))
    return None


def check_links(links, logic_libraries, widgets_target):
    findings = []
    for lib in logic_libraries:
        chain = reaches(links, lib, widgets_target)
        if chain:
            findings.append('%s: logic library links %s (%s)' % (lib, widgets_target, ' -> '.join(chain)))
    return findings


def widgets_headers(include_dir):
    """Headers a file may name to reach the widgets module: <QtWidgets>, <QtWidgets/...>, and each
    class or lower-case header of the module's include folder."""
    names = {'QtWidgets'}
    if include_dir and os.path.isdir(include_dir):
        names.update(os.listdir(include_dir))
    return names


def source_files(src_root, ranks):
    for layer in sorted(ranks):
        for sub, is_ui in ((layer, False), (os.path.join(layer, 'ui'), True)):
            folder = os.path.join(src_root, sub)
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                if name.endswith(('.cpp', '.h')):
                    yield os.path.join(folder, name), layer, is_ui


def header_homes(src_root, ranks):
    """Where each project header lives: name -> (layer, is_ui). A .ui form stands for the ui_<form>.h
    the build generates from it."""
    homes = {}
    for layer in ranks:
        for sub, is_ui in ((layer, False), (os.path.join(layer, 'ui'), True)):
            folder = os.path.join(src_root, sub)
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                if name.endswith('.h'):
                    homes.setdefault(name, []).append((layer, is_ui))
                elif name.endswith('.ui'):
                    homes.setdefault('ui_' + name[:-3] + '.h', []).append((layer, is_ui))
    return homes


def check_includes(src_root, ranks, widgets):
    homes = header_homes(src_root, ranks)
    findings = []
    for path, layer, is_ui in source_files(src_root, ranks):
        rel = os.path.relpath(path, os.path.dirname(src_root))
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, header = m.groups()
                where = '%s:%d: #include %s' % (rel, number, line.strip()[len('#include'):].strip())
                if quote == '<':
                    if not is_ui and (header in widgets or header.startswith('QtWidgets/')):
                        findings.append('%s: a logic file includes a widgets header' % where)
                    continue
                found = homes.get(os.path.basename(header))
                if not found:
                    continue  # generated (moc) or not ours
                # A name in this layer's own folders is the one the compiler finds first.
                own = [h for h in found if h[0] == layer]
                home_layer, home_ui = (own or found)[0]
                if home_layer != layer:
                    if ranks[home_layer] > ranks[layer]:
                        findings.append('%s: %s includes a header of %s, a layer above it' % (where, layer, home_layer))
                    elif ranks[home_layer] == ranks[layer]:
                        findings.append('%s: %s includes a header of %s, which sits beside it' % (where, layer, home_layer))
                if home_ui and not is_ui:
                    findings.append('%s: a logic file includes a header of %s/ui' % (where, home_layer))
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--src', required=True, help='the src/ folder')
    parser.add_argument('--layers', required=True, help='layer names, lowest first; "a|b" sit beside each other')
    parser.add_argument('--links', help='the link graph written at configure time')
    parser.add_argument('--logic', default='', help='the logic libraries, separated by ";"')
    parser.add_argument('--widgets-target', default='Qt6::Widgets')
    parser.add_argument('--widgets-include', help='the widgets module include folder')
    args = parser.parse_args()

    ranks = parse_layers(args.layers)
    findings = []
    if args.links:
        findings += check_links(read_links(args.links), [l for l in args.logic.split(';') if l], args.widgets_target)
    findings += check_includes(os.path.abspath(args.src), ranks, widgets_headers(args.widgets_include))
    for f in findings:
        print(f)
    if findings:
        print('%d layer violation(s); layers, lowest first: %s' % (len(findings), args.layers), file=sys.stderr)
        return 1
    print('layers kept: %s' % args.layers)
    return 0


if __name__ == '__main__':
    sys.exit(main())
