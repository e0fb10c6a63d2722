# SPDX-License-Identifier: MIT
# The double-precision path of the distance (platform/float_math.h) gives the
# exact steps' float wherever its guard lets the double root answer, for all
# finite differences. `gappa double_path.g` prints nothing and exits with 0
# when every goal is proven. README.md beside this file walks through it.
#
# Without this option Gappa keeps no bound that improves on one it has by less
# than 1 %; the guard's margin is 2 parts in 2^28.
#@-Echange-threshold=0

@double = float<ieee_64, ne>;
@extended = float<x86_80, ne>; # 64-bit significand
@single = float<ieee_32, ne>;
@binade = float<1, -1074, dn>; # the power of two at or below a positive value

# The differences, finite floats (see the hypotheses), and their squares.
dx = single(dx_);
dy = single(dy_);
a = double(dx * dx);
b = double(dy * dy);
z = a + b;

# The exact steps: the sum rounded to 64 bits and then to double, its root
# rounded once to single precision.
t = double(extended(z));
r = sqrt(t);

# The double path, its root's ulp and float. scripts/prove also proves it with
# x87 arithmetic, replacing these lines: the root rounded to 64 bits and then
# stored (q = double(extended(sqrt(s)))), the sum rounded twice, s = t
# (s = double(extended(z))), and both.
s = double(z);
q = double(sqrt(s));
ulp_q = binade(q) * 1b-52;
f = single(q);
ulp_z = binade(z) * 1b-52;

{ |dx| <= 0x1.fffffep127 /\ |dy| <= 0x1.fffffep127 ->
    # The squares are exact, and the sum is below 2^257.
    a - dx * dx in [0, 0] /\ b - dy * dy in [0, 0] /\ z <= 1b257 /\
    # A root of at least 2^-126 comes from a sum of at least 2^-253.
    (z <= 1b-253 -> q <= 0x1.fffffffffffffp-127) /\
    (z >= 1b-253 ->
       # The sums rounded once and twice are equal or neighbours: both lie in
       # the binade of z, at most one of its ulps apart.
       (s - t) / ulp_z in [-1, 1] /\
       # Their roots are less than 0.71 ulp of q apart. q is within half an
       # ulp of its root, and 2^-12 ulp more when that is rounded twice;
       # within 1.21 ulps of the exact steps' root.
       |(sqrt(s) - r) / ulp_q| <= 0.71 /\
       |(q - sqrt(s)) / ulp_q| <= 2049b-12 /\
       |(q - r) / ulp_q| <= 1.21 /\
       # The guard lets q answer when it is at least 2 of its ulps from every
       # point halfway between two floats: at most 2^28 - 2 ulps from the
       # float nearest it, a float's half ulp being 2^28 ulps of a double.
       # That float is then the exact steps'.
       ((f - q) / ulp_q in [-268435454, 268435454] -> single(r) - f in [0, 0])) }

# Gappa bounds a rounding error by the ulp of the binade the value lies in, so
# the range of the sum is split at every power of two, where the binade of z
# changes (and at every other one the roots'), and just below every even power
# 4^k: above 4^k (1 - 2^-26) the roots are within 2^-27 of 2^k, relatively,
# nearer to it than to any other float.
$ z in (1b-253, 0x3.ffffffp-254, 1b-252, 1b-251, 0x3.ffffffp-252, 1b-250, 1b-249, 0x3.ffffffp-250,
  1b-248, 1b-247, 0x3.ffffffp-248, 1b-246, 1b-245, 0x3.ffffffp-246, 1b-244, 1b-243, 0x3.ffffffp-244,
  1b-242, 1b-241, 0x3.ffffffp-242, 1b-240, 1b-239, 0x3.ffffffp-240, 1b-238, 1b-237, 0x3.ffffffp-238,
  1b-236, 1b-235, 0x3.ffffffp-236, 1b-234, 1b-233, 0x3.ffffffp-234, 1b-232, 1b-231, 0x3.ffffffp-232,
  1b-230, 1b-229, 0x3.ffffffp-230, 1b-228, 1b-227, 0x3.ffffffp-228, 1b-226, 1b-225, 0x3.ffffffp-226,
  1b-224, 1b-223, 0x3.ffffffp-224, 1b-222, 1b-221, 0x3.ffffffp-222, 1b-220, 1b-219, 0x3.ffffffp-220,
  1b-218, 1b-217, 0x3.ffffffp-218, 1b-216, 1b-215, 0x3.ffffffp-216, 1b-214, 1b-213, 0x3.ffffffp-214,
  1b-212, 1b-211, 0x3.ffffffp-212, 1b-210, 1b-209, 0x3.ffffffp-210, 1b-208, 1b-207, 0x3.ffffffp-208,
  1b-206, 1b-205, 0x3.ffffffp-206, 1b-204, 1b-203, 0x3.ffffffp-204, 1b-202, 1b-201, 0x3.ffffffp-202,
  1b-200, 1b-199, 0x3.ffffffp-200, 1b-198, 1b-197, 0x3.ffffffp-198, 1b-196, 1b-195, 0x3.ffffffp-196,
  1b-194, 1b-193, 0x3.ffffffp-194, 1b-192, 1b-191, 0x3.ffffffp-192, 1b-190, 1b-189, 0x3.ffffffp-190,
  1b-188, 1b-187, 0x3.ffffffp-188, 1b-186, 1b-185, 0x3.ffffffp-186, 1b-184, 1b-183, 0x3.ffffffp-184,
  1b-182, 1b-181, 0x3.ffffffp-182, 1b-180, 1b-179, 0x3.ffffffp-180, 1b-178, 1b-177, 0x3.ffffffp-178,
  1b-176, 1b-175, 0x3.ffffffp-176, 1b-174, 1b-173, 0x3.ffffffp-174, 1b-172, 1b-171, 0x3.ffffffp-172,
  1b-170, 1b-169, 0x3.ffffffp-170, 1b-168, 1b-167, 0x3.ffffffp-168, 1b-166, 1b-165, 0x3.ffffffp-166,
  1b-164, 1b-163, 0x3.ffffffp-164, 1b-162, 1b-161, 0x3.ffffffp-162, 1b-160, 1b-159, 0x3.ffffffp-160,
  1b-158, 1b-157, 0x3.ffffffp-158, 1b-156, 1b-155, 0x3.ffffffp-156, 1b-154, 1b-153, 0x3.ffffffp-154,
  1b-152, 1b-151, 0x3.ffffffp-152, 1b-150, 1b-149, 0x3.ffffffp-150, 1b-148, 1b-147, 0x3.ffffffp-148,
  1b-146, 1b-145, 0x3.ffffffp-146, 1b-144, 1b-143, 0x3.ffffffp-144, 1b-142, 1b-141, 0x3.ffffffp-142,
  1b-140, 1b-139, 0x3.ffffffp-140, 1b-138, 1b-137, 0x3.ffffffp-138, 1b-136, 1b-135, 0x3.ffffffp-136,
  1b-134, 1b-133, 0x3.ffffffp-134, 1b-132, 1b-131, 0x3.ffffffp-132, 1b-130, 1b-129, 0x3.ffffffp-130,
  1b-128, 1b-127, 0x3.ffffffp-128, 1b-126, 1b-125, 0x3.ffffffp-126, 1b-124, 1b-123, 0x3.ffffffp-124,
  1b-122, 1b-121, 0x3.ffffffp-122, 1b-120, 1b-119, 0x3.ffffffp-120, 1b-118, 1b-117, 0x3.ffffffp-118,
  1b-116, 1b-115, 0x3.ffffffp-116, 1b-114, 1b-113, 0x3.ffffffp-114, 1b-112, 1b-111, 0x3.ffffffp-112,
  1b-110, 1b-109, 0x3.ffffffp-110, 1b-108, 1b-107, 0x3.ffffffp-108, 1b-106, 1b-105, 0x3.ffffffp-106,
  1b-104, 1b-103, 0x3.ffffffp-104, 1b-102, 1b-101, 0x3.ffffffp-102, 1b-100, 1b-99, 0x3.ffffffp-100,
  1b-98, 1b-97, 0x3.ffffffp-98, 1b-96, 1b-95, 0x3.ffffffp-96, 1b-94, 1b-93, 0x3.ffffffp-94, 1b-92,
  1b-91, 0x3.ffffffp-92, 1b-90, 1b-89, 0x3.ffffffp-90, 1b-88, 1b-87, 0x3.ffffffp-88, 1b-86, 1b-85,
  0x3.ffffffp-86, 1b-84, 1b-83, 0x3.ffffffp-84, 1b-82, 1b-81, 0x3.ffffffp-82, 1b-80, 1b-79,
  0x3.ffffffp-80, 1b-78, 1b-77, 0x3.ffffffp-78, 1b-76, 1b-75, 0x3.ffffffp-76, 1b-74, 1b-73,
  0x3.ffffffp-74, 1b-72, 1b-71, 0x3.ffffffp-72, 1b-70, 1b-69, 0x3.ffffffp-70, 1b-68, 1b-67,
  0x3.ffffffp-68, 1b-66, 1b-65, 0x3.ffffffp-66, 1b-64, 1b-63, 0x3.ffffffp-64, 1b-62, 1b-61,
  0x3.ffffffp-62, 1b-60, 1b-59, 0x3.ffffffp-60, 1b-58, 1b-57, 0x3.ffffffp-58, 1b-56, 1b-55,
  0x3.ffffffp-56, 1b-54, 1b-53, 0x3.ffffffp-54, 1b-52, 1b-51, 0x3.ffffffp-52, 1b-50, 1b-49,
  0x3.ffffffp-50, 1b-48, 1b-47, 0x3.ffffffp-48, 1b-46, 1b-45, 0x3.ffffffp-46, 1b-44, 1b-43,
  0x3.ffffffp-44, 1b-42, 1b-41, 0x3.ffffffp-42, 1b-40, 1b-39, 0x3.ffffffp-40, 1b-38, 1b-37,
  0x3.ffffffp-38, 1b-36, 1b-35, 0x3.ffffffp-36, 1b-34, 1b-33, 0x3.ffffffp-34, 1b-32, 1b-31,
  0x3.ffffffp-32, 1b-30, 1b-29, 0x3.ffffffp-30, 1b-28, 1b-27, 0x3.ffffffp-28, 1b-26, 1b-25,
  0x3.ffffffp-26, 1b-24, 1b-23, 0x3.ffffffp-24, 1b-22, 1b-21, 0x3.ffffffp-22, 1b-20, 1b-19,
  0x3.ffffffp-20, 1b-18, 1b-17, 0x3.ffffffp-18, 1b-16, 1b-15, 0x3.ffffffp-16, 1b-14, 1b-13,
  0x3.ffffffp-14, 1b-12, 1b-11, 0x3.ffffffp-12, 1b-10, 1b-9, 0x3.ffffffp-10, 1b-8, 1b-7,
  0x3.ffffffp-8, 1b-6, 1b-5, 0x3.ffffffp-6, 1b-4, 1b-3, 0x3.ffffffp-4, 1b-2, 1b-1, 0x3.ffffffp-2,
  1b0, 1b1, 0x3.ffffffp0, 1b2, 1b3, 0x3.ffffffp2, 1b4, 1b5, 0x3.ffffffp4, 1b6, 1b7, 0x3.ffffffp6,
  1b8, 1b9, 0x3.ffffffp8, 1b10, 1b11, 0x3.ffffffp10, 1b12, 1b13, 0x3.ffffffp12, 1b14, 1b15,
  0x3.ffffffp14, 1b16, 1b17, 0x3.ffffffp16, 1b18, 1b19, 0x3.ffffffp18, 1b20, 1b21, 0x3.ffffffp20,
  1b22, 1b23, 0x3.ffffffp22, 1b24, 1b25, 0x3.ffffffp24, 1b26, 1b27, 0x3.ffffffp26, 1b28, 1b29,
  0x3.ffffffp28, 1b30, 1b31, 0x3.ffffffp30, 1b32, 1b33, 0x3.ffffffp32, 1b34, 1b35, 0x3.ffffffp34,
  1b36, 1b37, 0x3.ffffffp36, 1b38, 1b39, 0x3.ffffffp38, 1b40, 1b41, 0x3.ffffffp40, 1b42, 1b43,
  0x3.ffffffp42, 1b44, 1b45, 0x3.ffffffp44, 1b46, 1b47, 0x3.ffffffp46, 1b48, 1b49, 0x3.ffffffp48,
  1b50, 1b51, 0x3.ffffffp50, 1b52, 1b53, 0x3.ffffffp52, 1b54, 1b55, 0x3.ffffffp54, 1b56, 1b57,
  0x3.ffffffp56, 1b58, 1b59, 0x3.ffffffp58, 1b60, 1b61, 0x3.ffffffp60, 1b62, 1b63, 0x3.ffffffp62,
  1b64, 1b65, 0x3.ffffffp64, 1b66, 1b67, 0x3.ffffffp66, 1b68, 1b69, 0x3.ffffffp68, 1b70, 1b71,
  0x3.ffffffp70, 1b72, 1b73, 0x3.ffffffp72, 1b74, 1b75, 0x3.ffffffp74, 1b76, 1b77, 0x3.ffffffp76,
  1b78, 1b79, 0x3.ffffffp78, 1b80, 1b81, 0x3.ffffffp80, 1b82, 1b83, 0x3.ffffffp82, 1b84, 1b85,
  0x3.ffffffp84, 1b86, 1b87, 0x3.ffffffp86, 1b88, 1b89, 0x3.ffffffp88, 1b90, 1b91, 0x3.ffffffp90,
  1b92, 1b93, 0x3.ffffffp92, 1b94, 1b95, 0x3.ffffffp94, 1b96, 1b97, 0x3.ffffffp96, 1b98, 1b99,
  0x3.ffffffp98, 1b100, 1b101, 0x3.ffffffp100, 1b102, 1b103, 0x3.ffffffp102, 1b104, 1b105,
  0x3.ffffffp104, 1b106, 1b107, 0x3.ffffffp106, 1b108, 1b109, 0x3.ffffffp108, 1b110, 1b111,
  0x3.ffffffp110, 1b112, 1b113, 0x3.ffffffp112, 1b114, 1b115, 0x3.ffffffp114, 1b116, 1b117,
  0x3.ffffffp116, 1b118, 1b119, 0x3.ffffffp118, 1b120, 1b121, 0x3.ffffffp120, 1b122, 1b123,
  0x3.ffffffp122, 1b124, 1b125, 0x3.ffffffp124, 1b126, 1b127, 0x3.ffffffp126, 1b128, 1b129,
  0x3.ffffffp128, 1b130, 1b131, 0x3.ffffffp130, 1b132, 1b133, 0x3.ffffffp132, 1b134, 1b135,
  0x3.ffffffp134, 1b136, 1b137, 0x3.ffffffp136, 1b138, 1b139, 0x3.ffffffp138, 1b140, 1b141,
  0x3.ffffffp140, 1b142, 1b143, 0x3.ffffffp142, 1b144, 1b145, 0x3.ffffffp144, 1b146, 1b147,
  0x3.ffffffp146, 1b148, 1b149, 0x3.ffffffp148, 1b150, 1b151, 0x3.ffffffp150, 1b152, 1b153,
  0x3.ffffffp152, 1b154, 1b155, 0x3.ffffffp154, 1b156, 1b157, 0x3.ffffffp156, 1b158, 1b159,
  0x3.ffffffp158, 1b160, 1b161, 0x3.ffffffp160, 1b162, 1b163, 0x3.ffffffp162, 1b164, 1b165,
  0x3.ffffffp164, 1b166, 1b167, 0x3.ffffffp166, 1b168, 1b169, 0x3.ffffffp168, 1b170, 1b171,
  0x3.ffffffp170, 1b172, 1b173, 0x3.ffffffp172, 1b174, 1b175, 0x3.ffffffp174, 1b176, 1b177,
  0x3.ffffffp176, 1b178, 1b179, 0x3.ffffffp178, 1b180, 1b181, 0x3.ffffffp180, 1b182, 1b183,
  0x3.ffffffp182, 1b184, 1b185, 0x3.ffffffp184, 1b186, 1b187, 0x3.ffffffp186, 1b188, 1b189,
  0x3.ffffffp188, 1b190, 1b191, 0x3.ffffffp190, 1b192, 1b193, 0x3.ffffffp192, 1b194, 1b195,
  0x3.ffffffp194, 1b196, 1b197, 0x3.ffffffp196, 1b198, 1b199, 0x3.ffffffp198, 1b200, 1b201,
  0x3.ffffffp200, 1b202, 1b203, 0x3.ffffffp202, 1b204, 1b205, 0x3.ffffffp204, 1b206, 1b207,
  0x3.ffffffp206, 1b208, 1b209, 0x3.ffffffp208, 1b210, 1b211, 0x3.ffffffp210, 1b212, 1b213,
  0x3.ffffffp212, 1b214, 1b215, 0x3.ffffffp214, 1b216, 1b217, 0x3.ffffffp216, 1b218, 1b219,
  0x3.ffffffp218, 1b220, 1b221, 0x3.ffffffp220, 1b222, 1b223, 0x3.ffffffp222, 1b224, 1b225,
  0x3.ffffffp224, 1b226, 1b227, 0x3.ffffffp226, 1b228, 1b229, 0x3.ffffffp228, 1b230, 1b231,
  0x3.ffffffp230, 1b232, 1b233, 0x3.ffffffp232, 1b234, 1b235, 0x3.ffffffp234, 1b236, 1b237,
  0x3.ffffffp236, 1b238, 1b239, 0x3.ffffffp238, 1b240, 1b241, 0x3.ffffffp240, 1b242, 1b243,
  0x3.ffffffp242, 1b244, 1b245, 0x3.ffffffp244, 1b246, 1b247, 0x3.ffffffp246, 1b248, 1b249,
  0x3.ffffffp248, 1b250, 1b251, 0x3.ffffffp250, 1b252, 1b253, 0x3.ffffffp252, 1b254, 1b255,
  0x3.ffffffp254, 1b256);
