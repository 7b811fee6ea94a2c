# labels
@start: PRINT "\{i2p5}hi\{vn}"
GO TO @start
auto @start
