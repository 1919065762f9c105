"""Writes the exports of the sample data and of the export fixtures with the
native engine (the program named on the command line) and checks each with
what users open it with: the workbook with openpyxl and LibreOffice (every XML
part through xmllint), the CSV files with Python's csv reader, the calendar with
python icalendar, the IIF file's transactions against the deposits CSV, and
the printed documents as document_checks.py says. With --corpus, the writer
also exports the files of the real-world sample corpus, masked, under the name
corpus_masked, and only those exports are checked, the same way; the corpus is
QV_CORPUS_DIR when set, else the folder given, and without it the check is
skipped (exit status 77).

    /usr/bin/python3 -B check_exports.py <write_export_samples program> [--corpus <folder>]"""

import datetime
import decimal
import glob
import json
import os
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils import get_column_letter
from icalendar import Calendar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import CheckError, expect, libreoffice_convert, read_csv, xml_parts_well_formed  # noqa: E402
from document_checks import check_docx, check_libreoffice_letters, check_pdf, document_kind  # noqa: E402

MANIFEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "exports", "samples.json")
# The exit status of a check that does not apply here (the test is reported as skipped).
SKIPPED = 77

NOW = "2026-03-15T14:05:09.123Z"
SHEETS = ["Summary", "Claims", "ServiceLines", "CAS_Adjustments", "PLB_Adjustments", "Recovery_Queue"]
GIVEN_WIDTHS = {
    "Summary": [36, 18, 70],
    "CAS_Adjustments": [16, 30, 8, 10, 8, 8, 12, 10, 70],
    "Recovery_Queue": [6, 22, 30, 14, 16, 18, 12, 12, 12, 12, 12, 16, 12, 12, 10, 12, 20, 80, 24],
}
# Columns of number (not money) cells; every other number is money.
NUMBER_COLUMNS = {"Summary": set(), "Recovery_Queue": {"Rank", "Appealability", "Days Left"}}
SUMMARY_METRICS = [
    "Files", "Payments (ST/SE)", "Claims", "Service lines", "Total billed (\u03a3CLP03)",
    "Total paid on claims (\u03a3CLP04)", "PLB adjustments (\u03a3PLB)", "Deposits (\u03a3BPR02)",
    "Unbalanced payments", "Patient responsibility (PR)", "Contractual CO-45", "Estimated recoverable (queue)",
    "Suspected underpaid / downcoded", "Ghost A/R claims", "Ghost A/R billed", "Rejected before adjudication",
    "Redaction", "Generated", "", "Payer",
]
LINES_HEADER = (
    "file,payer,payer_id,trace_trn02,payment_date,bpr02_payment,pcn_clp01,clp02_status,payer_icn_clp07,"
    "patient_name,member_id,claim_billed_clp03,claim_paid_clp04,claim_patient_resp_clp05,dos,paid_cpt_svc01,"
    "modifiers,billed_cpt_svc06,units,line_billed_svc02,allowed_amt_b6,line_paid_svc03,level,cas_group,carc,"
    "carc_description,carc_action_category,cas_amount,rarc_codes,rarc_descriptions,classification,reason").split(",")


def column(rows, header):
    index = rows[0].index(header)
    return [row[index] for row in rows[1:]]


def check_workbook(path, run, outdir):
    expect(xml_parts_well_formed(path) == 11, f"{path}: expected eleven XML parts")
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == SHEETS, f"{path}: sheets {book.sheetnames}")
    for sheet in book.worksheets:
        header = [c.value for c in sheet[1]]
        expect(sheet.freeze_panes == "A2", f"{path} {sheet.title}: frozen at {sheet.freeze_panes}")
        expect(sheet.auto_filter.ref == f"A1:{get_column_letter(len(header))}{sheet.max_row}",
               f"{path} {sheet.title}: filter {sheet.auto_filter.ref}")
        widths = GIVEN_WIDTHS.get(sheet.title) or [min(40, max(10, len(h) + 2)) for h in header]
        for i, width in enumerate(widths):
            actual = sheet.column_dimensions[get_column_letter(i + 1)].width
            expect(actual == width, f"{path} {sheet.title}: column {i + 1} is {actual} wide, not {width}")
        for cell in sheet[1]:
            expect(cell.font.b and cell.fill.fgColor.rgb == "FFE8EEF7" and cell.number_format == "@",
                   f"{path} {sheet.title}: header {cell.coordinate} is not bold, shaded text")
        numbers = NUMBER_COLUMNS.get(sheet.title, set())
        for row in sheet.iter_rows(min_row=2):
            for cell in row:
                if cell.value is None:
                    continue
                if isinstance(cell.value, str):
                    fmt = "@"
                elif sheet.title == "Summary" and cell.column == 2 and isinstance(cell.value, int):
                    fmt = "General"  # the counts
                else:
                    fmt = "General" if header[cell.column - 1] in numbers else "#,##0.00"
                expect(cell.number_format == fmt, f"{path} {sheet.title}: {cell.coordinate} {cell.value!r} has format {cell.number_format}")
    summary = book["Summary"]
    expect([summary.cell(row, 1).value for row in range(2, 22)] == SUMMARY_METRICS, f"{path}: Summary metrics")
    expect(summary["B19"].value == NOW, f"{path}: Generated {summary['B19'].value}")
    masked = "masked" in run
    expect(summary["B18"].value == ("PHI masked (deterministic tokens)" if masked else "Not redacted \u2014 contains PHI"),
           f"{path}: Redaction {summary['B18'].value}")
    # The same claims and recovery items, under the same tokens, as the layout CSVs.
    claims_csv = os.path.join(outdir, f"{run}_layout-claims.csv")
    if os.path.exists(claims_csv):
        rows = read_csv(claims_csv)
        expect([c.value for c in book["Claims"]["E"][1:]] == column(rows, "PCN (CLP01)"), f"{path}: Claims PCNs")
        expect([c.value for c in book["Claims"]["G"][1:]] == column(rows, "Patient"), f"{path}: Claims patients")
        lines_csv = os.path.join(outdir, f"{run}_lines.csv")
        if os.path.exists(lines_csv):
            lines = read_csv(lines_csv)
            expect(set(column(lines, "pcn_clp01")) == set(column(rows, "PCN (CLP01)")), f"{path}: line CSV PCNs")
            expect(set(column(lines, "patient_name")) == set(column(rows, "Patient")), f"{path}: line CSV patients")
    queue_csv = os.path.join(outdir, f"{run}_preset-recovery-queue.csv")
    if os.path.exists(queue_csv):
        rows = read_csv(queue_csv)
        expect([c.value for c in book["Recovery_Queue"]["D"][1:]] == column(rows, "PCN"), f"{path}: queue PCNs")
        expect([c.value for c in book["Recovery_Queue"]["E"][1:]] == column(rows, "Patient"), f"{path}: queue patients")


def check_libreoffice(workbooks, outdir):
    converted = libreoffice_convert(workbooks, "csv", os.path.join(outdir, "converted"))
    for source, out in converted.items():
        with open(out, encoding="utf-8", errors="replace") as f:
            first = f.readline().strip()
        expect(first == "Metric,Value,Notes", f"{source}: LibreOffice read the first sheet as {first!r}")


def check_lines_csv(path):
    rows = read_csv(path)
    expect(rows[0] == LINES_HEADER, f"{path}: header {rows[0]}")
    expect(all(row[22] in ("claim", "line") for row in rows[1:]), f"{path}: level column")


def check_qbo_csv(path):
    rows = read_csv(path, guarded_columns={"Description", "Payer", "Trace (TRN02)", "Method"})
    expect(rows[0] == ["Date", "Description", "Payer", "Trace (TRN02)", "Method", "Claim Payments (CLP04)",
                       "PLB Offsets", "Net Deposit (BPR02)"], f"{path}: header {rows[0]}")
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8")[1:].split("\r\n")[1:-1]
    expect(all(line.startswith('"') and line.endswith('"') for line in lines), f"{path}: a field is not quoted")
    for row in rows[1:]:
        for amount in row[5:]:
            decimal.Decimal(amount)  # plain numbers, never guarded


def check_calendar(path, queue_csv):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    expect(text.endswith("\r\n") and text.count("\n") == text.count("\r\n") == text.count("\r"),
           f"{path}: lines must end with CR LF only")
    calendar = Calendar.from_ical(text)
    expect(str(calendar["PRODID"]) == "-//Quorvane//Deadlines//EN" and str(calendar["VERSION"]) == "2.0",
           f"{path}: calendar properties")
    events = calendar.walk("VEVENT")
    for event in events:
        start, end = event["DTSTART"].dt, event["DTEND"].dt
        expect(isinstance(start, datetime.date) and end - start == datetime.timedelta(days=1),
               f"{path}: {event['UID']} runs {start} to {end}")
        expect(str(event["UID"]).endswith("@quorvane.local"), f"{path}: UID {event['UID']}")
        expect(event["DTSTAMP"].dt == datetime.datetime(2026, 3, 15, 14, 5, 9, tzinfo=datetime.timezone.utc),
               f"{path}: DTSTAMP {event['DTSTAMP'].dt}")
        alarms = event.walk("VALARM")
        expect(len(alarms) == 1 and alarms[0]["TRIGGER"].dt == datetime.timedelta(days=-7), f"{path}: alarm")
        expect("\nRule: " in str(event["DESCRIPTION"]), f"{path}: description {event['DESCRIPTION']!r}")
    if os.path.exists(queue_csv):
        rows = read_csv(queue_csv)
        open_items = [r for r in zip(column(rows, "Deadline"), column(rows, "Days Left"))
                      if r[0] and (r[1] == "" or int(r[1].lstrip("'")) >= 0)]
        expect(len(events) == len(open_items), f"{path}: {len(events)} events for {len(open_items)} open deadlines")
    return len(events)


def check_iif(path, qbo_csv):
    """The IIF's DEPOSIT transactions against the deposits CSV of the same files
    (one row per payment, in the same order): the bank line is the net deposit,
    the income line the claim payments negated, a PLB line only when there is a
    PLB. A transaction sums to zero exactly when its payment balances; an
    unbalanced payment is written all the same."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    expect(not text.startswith("\ufeff") and text.endswith("\r\n"), f"{path}: no byte-order mark, CR LF at the end")
    lines = [line.split("\t") for line in text[:-2].split("\r\n")]
    names = ["TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"]
    expect(lines[:3] == [["!TRNS", *names], ["!SPL", *names], ["!ENDTRNS"]], f"{path}: header lines")
    payments = [[decimal.Decimal(a) for a in row[5:]] for row in read_csv(qbo_csv, guarded_columns=set())[1:]]
    transactions, block = 0, None
    for fields in lines[3:]:
        if fields[0] == "TRNS":
            expect(block is None, f"{path}: TRNS inside a transaction")
            block = [fields]
        elif fields[0] == "SPL":
            expect(block is not None, f"{path}: SPL outside a transaction")
            block.append(fields)
        else:
            expect(fields == ["ENDTRNS"] and block, f"{path}: unexpected line {fields}")
            expect(all(len(f) == 8 and f[1] == "DEPOSIT" for f in block), f"{path}: transaction fields")
            expect(transactions < len(payments), f"{path}: more transactions than deposits CSV rows")
            claims, offsets, net = payments[transactions]
            amounts = [decimal.Decimal(f[5]) for f in block]
            expected = [net, -claims] + ([-offsets] if offsets else [])
            expect(amounts == expected, f"{path}: transaction {block[0][6]} is {amounts}, the deposits CSV {expected}")
            total = sum(amounts)
            expect((total == 0) == (net == claims + offsets), f"{path}: transaction {block[0][6]} sums to {total}")
            transactions, block = transactions + 1, None
    expect(block is None, f"{path}: unfinished transaction")
    expect(transactions == len(payments), f"{path}: {transactions} transactions for {len(payments)} payments")
    return transactions


def main():
    writer = sys.argv[1]
    corpus = None
    if sys.argv[2:3] == ["--corpus"]:
        corpus = os.environ.get("QV_CORPUS_DIR") or sys.argv[3]
        if not os.path.isdir(corpus):
            print(f"skipped: sample corpus not found at {corpus} (set QV_CORPUS_DIR)")
            sys.exit(SKIPPED)
    with open(MANIFEST, encoding="utf-8") as f:
        runs = {run["name"]: run for run in json.load(f)["runs"]}
    runs["corpus_masked"] = {"name": "corpus_masked", "set": "corpus", "masking": True}
    with tempfile.TemporaryDirectory() as outdir, tempfile.TemporaryDirectory() as scratch:
        ids_path = os.path.join(scratch, "identifiers.json")
        subprocess.run([writer, outdir, ids_path] + ([corpus] if corpus else []), check=True)
        with open(ids_path, encoding="utf-8") as f:
            identifiers = json.load(f)
        # Either the corpus's exports or the others.
        files = [f for f in sorted(glob.glob(os.path.join(outdir, "*")))
                 if os.path.basename(f).startswith("corpus_masked") == bool(corpus)]
        expect(files, "the writer wrote nothing")
        checked = 0
        workbooks = []
        letters = {}
        for path in files:
            name = os.path.basename(path)
            kind = document_kind(name)
            if kind:
                run = runs[name.split(f"_{kind}")[0]]
                masked_ids = identifiers[run["set"]] if run["masking"] else None
                if name.endswith(".pdf"):
                    check_pdf(path, kind, masked_ids)
                else:
                    expect(name.endswith(".docx") and kind == "appeal", f"unexpected file {name}")
                    letters[path] = check_docx(path, path.removesuffix(".docx") + ".pdf", masked_ids)
                checked += 1
                continue
            run = name.split("_lines")[0].split("_preset")[0].split("_layout")[0].split("_deadlines")[0]
            run = run.split("_qbo")[0].split("_quickbooks")[0].removesuffix(".xlsx")
            if name.endswith(".xlsx"):
                check_workbook(path, run, outdir)
                workbooks.append(path)
            elif name.endswith("_lines.csv"):
                check_lines_csv(path)
            elif name.endswith("_qbo_deposits.csv"):
                check_qbo_csv(path)
            elif name.endswith(".csv"):
                read_csv(path)
            elif name.endswith(".ics"):
                check_calendar(path, os.path.join(outdir, f"{run}_preset-recovery-queue.csv"))
            elif name.endswith(".iif"):
                check_iif(path, os.path.join(outdir, f"{run}_qbo_deposits.csv"))
            else:
                raise CheckError(f"unexpected file {name}")
            checked += 1
        check_libreoffice(workbooks, outdir)
        check_libreoffice_letters(letters, scratch)
        print(f"checked {checked} exports ({len(workbooks)} workbooks and {len(letters)} letters converted by LibreOffice)")


if __name__ == "__main__":
    try:
        main()
    except CheckError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
