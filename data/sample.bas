# Quillwork sample program: colours, strings, numbers, graphics.
10 REM Quillwork sample: colours, strings, numbers, a UDG, blocks
20 BORDER 1: PAPER 7: INK 0: CLS
30 LET t$="Quillwork on the Spectrum"
40 PRINT AT 0,0; INK 1; PAPER 6; BRIGHT 1;t$
50 FOR i=0 TO 7: READ b: POKE USR "a"+i,b: NEXT i
60 DATA 24,60,126,219,255,36,90,165
70 PRINT AT 2,0;"A user graphic: "; INK 2;"\A \A \A"
80 PRINT AT 4,0;"Block graphics: \::\''\..\: \ :\'.\.'\::"
90 FOR c=0 TO 7
100 PRINT AT 6+c,0; PAPER c; INK 9;" Colour ";c;" "
110 NEXT c
120 PRINT AT 6,12;"\{i2}Red \{i4}green \{i1}blue \{p6}on yellow\{p7}\{i0}"
130 PRINT AT 8,12;"\{f1}Flashing\{f0} and \{b1}\{p5}bright\{b0}\{p7}"
140 LET r=3.75: LET big=65535: LET tiny=-0.125
150 PRINT AT 15,0;"Circle area: ";PI*r*r
160 PRINT "Numbers: ";big;" ";tiny;" ";1E10;" ";BIN 10110
170 LET s$="It's a ""quoted"" word"
180 PRINT s$( TO 4);" ";LEN s$
190 CIRCLE 200,100,30: PLOT 170,60: DRAW 60,0
200 FOR n=1 TO 3: BEEP 0.1,n*4: NEXT n
210 PRINT #0;"Press any key": PAUSE 0
220 GO SUB 1000
230 STOP
1000 REM a subroutine that paints a band of colour
1010 FOR x=0 TO 31
1020 PRINT AT 21,x; PAPER x/4; " "
1030 NEXT x
1040 RETURN
