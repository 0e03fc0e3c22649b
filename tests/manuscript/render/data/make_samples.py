#!/usr/bin/env python3
"""Writes the sample answers of the render tests and demos, one of each sheet kind:
grid3.xml (manuscript grid, 3 pages), blank45.xml (blank page, 45 lines) and
scan2.xml (two scanned pages). Run it in this folder; it needs ImageMagick's convert."""
import base64, subprocess, tempfile, os

FIELDS = ([('USER_ID', 'fieldtype="string" WIDTH="20"'), ('NType', 'fieldtype="i2"')]
          + [('L%d' % i, 'fieldtype="bin.hex" SUBTYPE="Text"') for i in range(1, 22)]
          + [('LText', 'fieldtype="bin.hex" SUBTYPE="Text"'),
             ('LImage', 'fieldtype="bin.hex" SUBTYPE="Binary"'),
             ('LImageType', 'fieldtype="string" WIDTH="20"')])


def packet(rows):
    meta = ''.join('<FIELD attrname="%s" %s/>' % f for f in FIELDS)
    out = ['<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>',
           meta, '</FIELDS><PARAMS/></METADATA><ROWDATA>']
    for row in rows:
        attrs = []
        for name, _ in FIELDS:
            if name in row:
                v = row[name]
                if isinstance(v, bytes):
                    v = base64.b64encode(v).decode('ascii')
                attrs.append('%s="%s"' % (name, v))
        out.append('<ROW %s/>' % ' '.join(attrs))
    out.append('</ROWDATA></DATAPACKET>')
    return ''.join(out).encode('cp949')


ESSAY = ("  나는 이번 방학에 '어린 왕자'를 읽었다. 처음에는 어린이를 위한 동화라고 생각했는데, "
         "읽을수록 어른을 위한 이야기라는 것을 알게 되었다. 어린 왕자는 여러 별을 여행하면서 "
         "이상한 어른들을 만난다. 왕, 허영쟁이, 술꾼, 사업가가 그렇다. 그들은 모두 자기 일에만 "
         "바빠서 정말 중요한 것을 보지 못한다. 여우는 어린 왕자에게 \"가장 중요한 것은 눈에 "
         "보이지 않아.\"라고 말한다. 나는 이 말이 가장 기억에 남는다. 우리는 눈에 보이는 점수나 "
         "물건만 중요하게 여기지만, 친구와 나누는 마음처럼 보이지 않는 것이 더 소중하다. ")


def grid_rows(text, rows):
    cells = [[''] * 21 for _ in range(rows)]
    r, c = 0, 0
    for ch in text:
        if r >= rows:
            break
        if ch in '.,?' and c == 20:
            cells[r][20] = ch  # hanging column
            continue
        if c == 20:
            r, c = r + 1, 0
            if r >= rows:
                break
        cells[r][c] = '' if ch == ' ' else ch
        c += 1
    return cells


def grid_answer():
    rows = 75  # three pages: 30 + 30 + 15 rows
    cells = grid_rows(ESSAY * 3, rows)
    rec = {'USER_ID': 'S0001', 'NType': '1'}
    for col in range(21):
        rec['L%d' % (col + 1)] = ''.join(cells[r][col] + '\r\n' for r in range(rows)).encode('cp949')
    return packet([rec])


def blank_answer():
    lines = ['%d. %s' % (i, ESSAY.strip()[(i * 7) % 80:(i * 7) % 80 + 30]) for i in range(1, 46)]
    text = '\r\n'.join(lines).encode('cp949')
    return packet([{'USER_ID': 'S0002', 'NType': '2', 'LText': text}])


def scan_answer():
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for page in (1, 2):
            path = os.path.join(tmp, 'p%d.jpg' % page)
            subprocess.run(['convert', '-size', '600x800', 'xc:#fbfaf4', '-fill', 'none', '-stroke', '#7aa0d8',
                            '-draw', ' '.join('line 40,%d 560,%d' % (y, y) for y in range(80, 780, 32)),
                            '-stroke', '#202020', '-fill', '#202020', '-pointsize', '40',
                            '-draw', 'text 60,70 "PAGE %d"' % page,
                            '-draw', 'rectangle 60,120 300,140',
                            '-quality', '85', '-sampling-factor', '4:2:0', path], check=True)
            with open(path, 'rb') as f:
                rows.append({'USER_ID': 'S0003', 'NType': '3', 'LImage': f.read(), 'LImageType': 'jpg'})
    return packet(rows)


for name, data in (('grid3.xml', grid_answer()), ('blank45.xml', blank_answer()), ('scan2.xml', scan_answer())):
    with open(name, 'wb') as f:
        f.write(data)
    print(name, len(data))
