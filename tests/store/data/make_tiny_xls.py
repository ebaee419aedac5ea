#!/usr/bin/python3
# Writes tiny.xls, the BIFF8 workbook the workbook reader tests read.
# Needs Debian's python3-xlwt; run it here only when the fixture changes.
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("定额")
other = book.add_sheet("second")
dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
rows = [
    ["名称", "单位", "价格", "数量", "备注"],
    ["水泥砂浆", "m2", 1250.5, 3, "甲供"],
    ["石膏板", "", 0.000012, -2, None],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None:
            sheet.write(r, c, value)
sheet.write(4, 0, "吊顶")
sheet.write(4, 1, "项")
sheet.write(4, 2, 12345678)
sheet.write(4, 3, datetime.date(2024, 3, 5), dates)
sheet.write(4, 4, "末行")
other.write(0, 0, "not the first sheet")
book.save("tiny.xls")
