"""Checks of the printed documents (the monthly report, the appeal letters and
the single-claim extracts) with what people open them with: qpdf and poppler's
pdfinfo and pdftotext for the PDF files, python-docx and LibreOffice for the
DOCX letters. Used by check_exports.py."""

import os
import re
import subprocess

import docx

from export_checks import expect, libreoffice_convert

# A whole amount as the documents print it: $1,234.56 or $-12.34; the appeal
# letter writes its own amounts without grouping ($1234.56) beside the grouped
# ones its reasons quote.
AMOUNT = re.compile(r"^\$-?\d{1,3}(,\d{3})*\.\d{2}$")
LETTER_AMOUNT = re.compile(r"^\$-?(\d{1,3}(,\d{3})*|\d+)\.\d{2}$")
HEADINGS = {
    "monthly_report": ["Quorvane - Monthly Revenue Recovery Report", "Executive Summary", "Payer Breakdown"],
    "appeal": ["Provider Appeal / Reconsideration Letter", "Dear Appeals Reviewer,", "Sincerely,"],
    "eob": ["Explanation of Benefits / Single-Claim Remittance Extract", "Payer & Remittance Header",
            "Patient & Claim Summary", "Service-Line Breakdown", "Claim Financial Totals"],
}


def document_kind(name):
    for kind in HEADINGS:
        if f"_{kind}" in name:
            return kind
    return None


def pdf_text(path, layout=False):
    args = ["pdftotext", "-enc", "UTF-8"] + (["-layout"] if layout else []) + [path, "-"]
    text = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    # The standard fonts' encoding gives the ASCII quotes as typographic ones.
    return text.replace("\u2019", "'").replace("\u2018", "`")


def check_no_identifiers(path, text, identifiers):
    """No plain identifier of the loaded files stands in the text (not inside a
    longer run of letters and digits, such as a token)."""
    leaked = sorted(value for value in identifiers
                    if re.search(r"(?<![A-Za-z0-9])" + re.escape(value) + r"(?![A-Za-z0-9])", text))
    expect(not leaked, f"{path}: masked document shows {leaked}")


def check_amounts(path, text, pattern=AMOUNT):
    """Every amount is printed whole (no cell cut one short of its cents)."""
    for token in re.findall(r"\$[-0-9,.]*", text):
        expect(pattern.match(token.rstrip(".,)")), f"{path}: amount {token!r} is not whole")


def money(text):
    return round(float(text.replace("$", "").replace(",", "")) * 100)


def check_report_figures(path):
    """The total billed of the summary is the sum of the payer rows' billed amounts."""
    lines = pdf_text(path, layout=True).splitlines()
    total = next(line for line in lines if line.strip().startswith("Total Billed (Sum CLP03)"))
    billed = money(re.findall(r"\$[-0-9,.]+", total)[0])
    start = next(i for i, line in enumerate(lines) if line.strip().startswith("Payer ") and "Recoverable" in line)
    rows = []
    for line in lines[start + 1:]:
        amounts = re.findall(r"\$[-0-9,.]+", line)
        if len(amounts) != 5:
            break
        rows.append(money(amounts[0]))
    expect(rows and sum(rows) == billed, f"{path}: payer rows bill {sum(rows)} cents, the summary {billed}")


def check_pdf(path, kind, identifiers):
    result = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    expect(result.returncode == 0 and "No syntax or stream encoding errors" in result.stdout,
           f"{path}: qpdf --check: {result.stdout.strip()} {result.stderr.strip()}")
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    expect(re.search(r"^PDF version:\s+1\.4$", info, re.M), f"{path}: not PDF 1.4: {info}")
    pages = int(re.search(r"^Pages:\s+(\d+)$", info, re.M).group(1))
    sizes = subprocess.run(["pdfinfo", "-f", "1", "-l", str(pages), path], capture_output=True, text=True,
                           check=True).stdout
    expect(sizes.count("612 x 792 pts (letter)") == pages, f"{path}: not every page is US Letter: {sizes}")
    text = pdf_text(path)
    for heading in HEADINGS[kind]:
        expect(heading in text, f"{path}: no {heading!r}")
    expect(f"Page {pages} of {pages}" in text, f"{path}: no footer of the last page")
    check_amounts(path, text, LETTER_AMOUNT if kind == "appeal" else AMOUNT)
    if kind == "monthly_report":
        check_report_figures(path)
    if identifiers is not None:
        check_no_identifiers(path, text, identifiers)
    return text


def check_docx(path, pdf_path, identifiers):
    """Twelve paragraphs with the RE line alone in bold, a Letter page with
    one-inch margins, and the same paragraphs as the PDF letter (folded)."""
    document = docx.Document(path)
    paragraphs = [p.text for p in document.paragraphs]
    expect(len(paragraphs) == 12, f"{path}: {len(paragraphs)} paragraphs")
    bold = [all(run.bold for run in p.runs) and bool(p.runs) for p in document.paragraphs]
    expect(bold == [i == 3 for i in range(12)], f"{path}: bold paragraphs {bold}")
    expect(paragraphs[3].startswith("RE: ") and "\u2014" in paragraphs[1], f"{path}: RE line or dashes")
    section = document.sections[0]
    expect((section.page_width, section.page_height) == (7772400, 10058400), f"{path}: not a Letter page")
    margins = (section.top_margin, section.right_margin, section.bottom_margin, section.left_margin)
    expect(margins == (914400,) * 4, f"{path}: margins {margins}")
    flat = " ".join(pdf_text(pdf_path).split())
    for p in paragraphs:
        folded = p.replace("\u2014", "-").replace("\u2013", "-")
        expect(" ".join(folded.split()) in flat, f"{path}: {p!r} is not in the PDF letter")
    if identifiers is not None:
        check_no_identifiers(path, "\n".join(paragraphs), identifiers)
    return paragraphs


def check_libreoffice_letters(letters, outdir):
    """LibreOffice reads every letter (one run) to the same twelve paragraphs."""
    converted = libreoffice_convert(list(letters), "txt:Text (encoded):UTF8", os.path.join(outdir, "letters"))
    for source, out in converted.items():
        with open(out, encoding="utf-8-sig") as f:
            lines = [line.rstrip("\r\n") for line in f]
        while lines and not lines[-1]:
            lines.pop()
        expect(lines == letters[source], f"{source}: LibreOffice read {lines[:4]}...")
