#!/usr/bin/env python3
"""Writes host_data.json: the sample shop's tables as the simulated host loads them.

A small shop with four warehouses, thirty products in four groups (valid EAN-13
codes, codes with a wrong check digit, in-store codes starting with 2, products
without a code) and two months of sales documents (October and November 2026) with
returns. Dates are in the host's own form, DDMMYYYY. Run it again after changing it;
the output is the same on every run (a fixed seed).
"""
import json
import random
from pathlib import Path

rng = random.Random(2026)


def check_digit(digits):
    total = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(digits)))
    return str((10 - total % 10) % 10)


def product_code(n):
    kind = n % 10
    body = "590" + f"{1000 + n:04d}" + f"{rng.randrange(100000):05d}"
    if kind == 7:  # an in-store code
        body = "2" + body[1:]
    if kind == 8:  # no code at all
        return ""
    code = body + check_digit(body)
    if kind == 9:  # a wrong check digit
        code = code[:-1] + str((int(code[-1]) + 1) % 10)
    return code


products = [{"ean": product_code(n), "group": 1 + n % 4} for n in range(30)]
warehouses = [1, 2, 3, 5]

cards = []
for p in products:
    stock = {str(w): rng.randrange(0, 40) * 500 for w in warehouses if rng.random() < 0.8}
    cards.append({"ean": p["ean"], "group": p["group"], "stock": stock})
cards[3]["flagWord"] = 0  # a card the host keeps but no longer uses

headers = []
key = 100
for month in (10, 11):
    for day in range(1, 31):
        if rng.random() < 0.45:
            continue
        key += 1
        number = len(headers) + 1
        is_return = rng.random() < 0.12
        lines = []
        for _ in range(rng.randrange(1, 5)):
            p = rng.choice(products)
            quantity = rng.randrange(1, 12) * 1000 * (-1 if is_return else 1)
            price = rng.randrange(150, 9000)  # hundredths per piece
            lines.append({
                "ean": p["ean"],
                "quantity": quantity,
                "amount": price * quantity / 1000,
                "group": p["group"],
                "warehouse": rng.choice(warehouses),
            })
        if rng.random() < 0.1:
            lines[0]["lineFlags"] = 1  # a cancelled line
        headers.append({
            "number": (f"KOR {number}/2026" if is_return else f"FV {number}/2026"),
            "date": f"{day:02d}{month:02d}2026",
            "key": key,
            "lines": lines,
        })

data = {"today": "04122026", "currentWarehouse": 1, "headers": headers, "cards": cards}
Path(__file__).with_name("host_data.json").write_text(json.dumps(data, indent=1) + "\n")
