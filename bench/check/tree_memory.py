#!/usr/bin/env python3
"""The peak memory of velmora-check over a growing tree of shops (not a test).

Writes trees of SHOPS shops (by default 250, 500 and 1,000), each of three monthly
deliveries of 300 sales and 40 inventory lines with a gap and ten documents sent
again each month, so that every shop has findings to report; then runs each given velmora-check
on each tree in each format and prints its peak resident memory (the kernel's
ru_maxrss) and wall time, the median of ROUNDS runs with its spread.

    python3 bench/check/tree_memory.py FOLDER PROGRAM [PROGRAM...] [--shops N,N] [--rounds R]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import time


def sales_line(date, document, number, jba):
    return ("R   " + date + document + "5901234123457".rjust(50) + "+" + "00002" + "0000000123"
            + jba.ljust(20) + date[2:4] + "%08d" % number)


def inventory_line(number, jba, date):
    return "R   " + "96385074".rjust(50) + "00005" + date[2:4] + "%08d" % number + jba.ljust(11) + date


def write_file(path, lines):
    with open(path, "wb") as out:
        out.write(("".join(line + "\r\n" for line in lines) + "END").encode("ascii"))


def write_tree(root, shops):
    shutil.rmtree(root, ignore_errors=True)
    for shop in range(shops):
        jba = "JBA-%05d" % shop
        sales = inventory = 0
        for month in (9, 10, 11):
            folder = os.path.join(root, "shop-%05d" % shop, "2026-%02d" % month, "VELMORA")
            os.makedirs(folder)
            lines = []
            again = 10 if month > 9 else 0  # the last documents of the month before, sent again
            first_document = (month - 9) * 20
            if month == 11:
                sales += 2  # two numbers lost before November
            for d in range(30):
                number = first_document + d + 1
                date = "2026%02d%02d" % (month - 1 if d < again else month, 1 + (number - 1) % 28)
                for _ in range(10):
                    sales += 1
                    lines.append(sales_line(date, "%05d" % number, sales, jba))
            write_file(os.path.join(folder, "SALES.TXT"), lines)
            date = "2026%02d28" % month
            lines = []
            for _ in range(40):
                inventory += 1
                lines.append(inventory_line(inventory, jba, date))
            write_file(os.path.join(folder, "INVENTORY.TXT"), lines)


def run(program, arguments):
    start = time.monotonic()
    child = subprocess.Popen([program] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss / 1024.0, time.monotonic() - start, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--shops", default="250,500,1000")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    print("%-10s %-6s %-40s %12s %10s %12s %6s" % ("shops", "format", "program", "peak MB", "spread", "wall s",
                                                  "status"))
    for shops in [int(n) for n in args.shops.split(",")]:
        root = os.path.join(args.folder, "tree")
        write_tree(root, shops)
        for fmt in ("text", "json", "csv"):
            for program in args.programs:
                runs = [run(program, ["--shops", root, "--format", fmt, "--jobs", "4"]) for _ in range(args.rounds)]
                peaks = [r[0] for r in runs]
                print("%-10d %-6s %-40s %12.1f %10.1f %12.2f %6d" % (
                    shops, fmt, program[-40:], statistics.median(peaks), max(peaks) - min(peaks),
                    statistics.median([r[1] for r in runs]), runs[0][2]))
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
